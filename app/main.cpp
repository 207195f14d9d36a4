// Norvane Mac Toolkit: builds the shared objects, opens the main window and shows the menu-bar
// item. The command line is read first, so that --help and --version need no display.

#include "app/CommandLine.h"
#include "app/NorvaneMacToolkitApp.h"
#include "ui/Icons.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("Norvane Mac Toolkit"));
    QApplication::setApplicationVersion(QStringLiteral(NMT_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const nmt::CommandLineAction action = nmt::parseCommandLine(arguments);
    if (const auto* exit = std::get_if<nmt::command_line::Exit>(&action)) {
        std::fputs(exit->standardOutput.toLocal8Bit().constData(), stdout);
        std::fputs(exit->standardError.toLocal8Bit().constData(), stderr);
        return exit->status;
    }

    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("norvane-mac-toolkit"));
    QApplication::setWindowIcon(nmt::ui::logoIcon());

    nmt::NorvaneMacToolkitApp toolkit(app);
    toolkit.showScenes();
    const int exitCode = app.exec();
    toolkit.leaveIfBackgroundWorkRuns(exitCode);
    return exitCode;
}
