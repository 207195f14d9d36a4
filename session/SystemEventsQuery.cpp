#include "session/SystemEventsQuery.h"

#include "session/TitleExclusion.h"

#include "platform/TitleCap.h"

namespace nmt {
namespace {

using namespace platform;

// Apple Event errors for an event the user has not permitted, and for a privilege violation.
constexpr std::int64_t errAEEventNotPermitted = -1743;
constexpr std::int64_t errAEPrivilegeError = -10004;

}  // namespace

QString systemEventsWindowNamesScript(const platform::RemoteClient& client) {
    const QString process = QStringLiteral("process \"") + client.displayName + QLatin1Char('"');
    const QStringList lines{
        QStringLiteral("tell application \"System Events\""),
        QStringLiteral("    if exists (") + process + QStringLiteral(") then"),
        QStringLiteral("        set output to \"\""),
        QStringLiteral("        set wList to every window of ") + process,
        QStringLiteral("        repeat with w in wList"),
        QStringLiteral("            try"),
        QStringLiteral("                set wName to name of w"),
        QStringLiteral("                set output to output & wName & linefeed"),
        QStringLiteral("            end try"),
        QStringLiteral("        end repeat"),
        QStringLiteral("        return output"),
        QStringLiteral("    end if"),
        QStringLiteral("end tell"),
    };
    return lines.join(QLatin1Char('\n'));
}

QStringList splitSystemEventsOutput(const QString& output) {
    QStringList names;
    for (const auto& piece : output.split(QLatin1Char('\n'))) {
        QString name = piece.trimmed();
        if (!name.isEmpty()) {
            // Cut as the Accessibility titles are, so that the same window's name and title
            // stay equal.
            names.append(platform::cappedTitle(std::move(name)));
        }
    }
    return names;
}

SystemEventsNames querySystemEventsWindowNames(AppleEventsPort& appleEvents,
                                               const platform::RemoteClient& client,
                                               DebugCollector* collector) {
    auto script = appleEvents.createScript(systemEventsWindowNamesScript(client));
    if (!script) {
        return {};
    }

    const AppleScriptOutcome outcome = script->executeAndReturnError();
    if (auto* error = std::get_if<AppleScriptError>(&outcome)) {
        std::int64_t number = 0;
        if (auto* entry = lookup(error->info, appleScriptErrorNumberKey)) {
            number = entry->asInteger().value_or(0);
        }
        const bool denied = number == errAEEventNotPermitted || number == errAEPrivilegeError;
        trace(collector, QStringLiteral("AS detect: error code=%1 permissionDenied=%2")
                             .arg(number)
                             .arg(denied ? QStringLiteral("true") : QStringLiteral("false")));
        return {{}, denied};
    }

    const auto& result = std::get<AppleScriptResult>(outcome);
    const QStringList raw = splitSystemEventsOutput(result.stringValue.value_or(QString()));
    SystemEventsNames kept;
    for (const auto& name : raw) {
        if (!isExcludedTitle(name, client)) {
            kept.names.append(name);
        }
    }
    trace(collector,
          QStringLiteral("AS detect: raw=%1 filtered=%2").arg(raw.size()).arg(kept.names.size()));
    return kept;
}

}  // namespace nmt
