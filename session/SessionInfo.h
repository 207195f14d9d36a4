#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace nmt {

// One remote-desktop session found by a detection pass.
struct SessionInfo {
    enum class Source { axNamed, appleScript, axUnnamed, cgHidden };

    std::optional<QString> title;  // as the client reports it, untrimmed
    Source source = Source::axNamed;
    // The window is minimised (known for Accessibility titles only).
    bool minimized = false;

    // Same source and minimised state, and both titles absent or both present and equal as text.
    friend bool operator==(const SessionInfo& a, const SessionInfo& b);
};

QString rawValue(SessionInfo::Source source);
// Only the four raw values exactly as written convert.
std::optional<SessionInfo::Source> sourceFromRawValue(const QString& raw);

}  // namespace nmt

template <>
struct std::hash<nmt::SessionInfo::Source> {
    std::size_t operator()(nmt::SessionInfo::Source source) const noexcept;
};
