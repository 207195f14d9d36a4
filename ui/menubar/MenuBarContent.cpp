#include "ui/menubar/MenuBarContent.h"

#include "ui/Icons.h"

namespace nmt::ui {
namespace {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Spelled out: Apple's clang before 16 (Xcode 15, the newest on macOS 13) deduces no aggregate.
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

std::vector<menu::Entry> sessionSection(const DetectorStatus& status, const QString& clientName) {
    return std::visit(
        Overloaded{
            [](const DetectorStatus::Sessions& s) {
                std::vector<menu::Entry> entries{menu::Text{
                    QStringLiteral("Active Sessions (%1)").arg(qlonglong(s.list.size()))}};
                for (const SessionInfo& session : s.list) {
                    entries.push_back(menu::Session{
                        session.title.value_or(QStringLiteral("Background session")), session});
                }
                return entries;
            },
            [](const DetectorStatus::NeedsAXPermission&) {
                return std::vector<menu::Entry>{menu::Text{QStringLiteral("Permissions required")}};
            },
            [](const DetectorStatus::NeedsAEPermission&) {
                return std::vector<menu::Entry>{menu::Text{QStringLiteral("Permissions required")}};
            },
            [&clientName](const DetectorStatus::AppNotRunning&) {
                return std::vector<menu::Entry>{
                    menu::Text{clientName + QStringLiteral(" not running")}};
            },
            [](const DetectorStatus::NoActiveSession&) {
                return std::vector<menu::Entry>{menu::Text{QStringLiteral("No active sessions")}};
            },
        },
        status.value);
}

}  // namespace

QIcon minimizedMarker(const QPalette& palette) {
    return glyphIcon(Glyph::minimized, palette.color(QPalette::Active, QPalette::Text));
}

std::vector<menu::Entry> menuEntries(const DetectorStatus& status, const QString& clientName,
                                     std::optional<bool> startAtLogin) {
    std::vector<menu::Entry> entries = sessionSection(status, clientName);
    entries.push_back(menu::Separator{});
    entries.push_back(menu::OpenWindow{});
    if (startAtLogin) {
        entries.push_back(menu::StartAtLogin{*startAtLogin});
    }
    entries.push_back(menu::Quit{});
    return entries;
}

}  // namespace nmt::ui
