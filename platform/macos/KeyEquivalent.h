#pragma once

// A menu shortcut as the platform's menus take it: one key character and a modifier mask. Qt
// writes the Command key as Ctrl and the Control key as Meta, so QKeySequence::Quit ("Ctrl+Q"
// in Qt's terms) is Command-Q here.

#include <QKeySequence>
#include <QString>

#include <cstdint>

namespace nmt::platform::macos {

// The platform's modifier flag values.
namespace modifier_flag {
inline constexpr std::uint64_t shift = 1u << 17;
inline constexpr std::uint64_t control = 1u << 18;
inline constexpr std::uint64_t option = 1u << 19;
inline constexpr std::uint64_t command = 1u << 20;
}  // namespace modifier_flag

struct KeyEquivalent {
    QString key;  // empty: no shortcut
    std::uint64_t modifiers = 0;
    bool operator==(const KeyEquivalent&) const = default;
};

// The first chord of the sequence; a key without a single-character form gives no shortcut.
inline KeyEquivalent keyEquivalent(const QKeySequence& sequence) {
    if (sequence.isEmpty()) {
        return {};
    }
    const QKeyCombination chord = sequence[0];
    const Qt::Key key = chord.key();
    QString character;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        character = QChar(u'a' + (key - Qt::Key_A));
    } else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        character = QChar(char16_t(key));
    } else {
        return {};
    }
    const Qt::KeyboardModifiers mods = chord.keyboardModifiers();
    std::uint64_t flags = 0;
    if (mods & Qt::ControlModifier) {
        flags |= modifier_flag::command;
    }
    if (mods & Qt::MetaModifier) {
        flags |= modifier_flag::control;
    }
    if (mods & Qt::AltModifier) {
        flags |= modifier_flag::option;
    }
    if (mods & Qt::ShiftModifier) {
        flags |= modifier_flag::shift;
    }
    return {character, flags};
}

}  // namespace nmt::platform::macos
