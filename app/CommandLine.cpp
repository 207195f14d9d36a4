#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace nmt {
namespace {

// The options every Qt GUI program takes, which the application object reads itself.
const QStringList qtValueOptions{
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger"};
const QStringList qtFlagOptions{"reverse", "widgetcount", "nograb", "dograb", "sync"};

QCommandLineOption hidden(QCommandLineOption option) {
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

}  // namespace

CommandLineAction parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Single-dash long names, as Qt's own options are written (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Tracks remote-desktop sessions in the tray and runs network diagnostics."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const QString& name : qtValueOptions) {
        parser.addOption(hidden(QCommandLineOption(name, {}, QStringLiteral("value"))));
    }
    for (const QString& name : qtFlagOptions) {
        parser.addOption(hidden(QCommandLineOption(name)));
    }

    // macOS may hand an application started from the Finder its process serial number.
    QStringList kept;
    for (const QString& argument : arguments) {
        if (kept.isEmpty() || !argument.startsWith(QLatin1String("-psn_"))) {
            kept.append(argument);
        }
    }
    const QString program =
        kept.isEmpty() ? QStringLiteral("norvane-mac-toolkit") : QFileInfo(kept.front()).fileName();
    // Without an application object the parser cannot know the program's name.
    const QString usage = parser.helpText().replace(QLatin1String("<executable_name>"), program);

    if (!parser.parse(kept.isEmpty() ? QStringList{program} : kept)) {
        return command_line::Exit{usageErrorStatus, {}, parser.errorText() + "\n\n" + usage};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return command_line::Exit{usageErrorStatus,
                                  {},
                                  QStringLiteral("Unexpected argument '%1'.\n\n")
                                          .arg(parser.positionalArguments().front()) +
                                      usage};
    }
    if (parser.isSet(help)) {
        return command_line::Exit{0, usage, {}};
    }
    if (parser.isSet(version)) {
        return command_line::Exit{0,
                                  QCoreApplication::applicationName() + QLatin1Char(' ') +
                                      QCoreApplication::applicationVersion() + QLatin1Char('\n'),
                                  {}};
    }
    return command_line::Run{};
}

}  // namespace nmt
