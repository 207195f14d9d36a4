#include "session/SessionInfo.h"

#include "session/TextEquality.h"

#include <QHash>

#include <array>

namespace nmt {
namespace {

using Source = SessionInfo::Source;

struct SourceName {
    Source source;
    const char16_t* raw;
};

constexpr std::array<SourceName, 4> sourceNames{{
    {Source::axNamed, u"axNamed"},
    {Source::appleScript, u"appleScript"},
    {Source::axUnnamed, u"axUnnamed"},
    {Source::cgHidden, u"cgHidden"},
}};

}  // namespace

bool operator==(const SessionInfo& a, const SessionInfo& b) {
    if (a.source != b.source || a.minimized != b.minimized ||
        a.title.has_value() != b.title.has_value()) {
        return false;
    }
    return !a.title || textEquals(*a.title, *b.title);
}

QString rawValue(Source source) {
    for (const auto& entry : sourceNames) {
        if (entry.source == source) {
            return QString::fromUtf16(entry.raw);
        }
    }
    return {};
}

std::optional<Source> sourceFromRawValue(const QString& raw) {
    for (const auto& entry : sourceNames) {
        if (raw == QString::fromUtf16(entry.raw)) {
            return entry.source;
        }
    }
    return std::nullopt;
}

}  // namespace nmt

std::size_t std::hash<nmt::SessionInfo::Source>::operator()(
    nmt::SessionInfo::Source source) const noexcept {
    return qHash(nmt::rawValue(source));
}
