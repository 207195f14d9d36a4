// Norvane Mac Toolkit: builds the shared objects, opens the main window and shows the menu-bar
// item. Takes nothing on the command line.

#include "app/NorvaneMacToolkitApp.h"
#include "ui/Icons.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane Mac Toolkit"));
    QApplication::setApplicationVersion(QStringLiteral(NMT_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("norvane-mac-toolkit"));
    QApplication::setWindowIcon(nmt::ui::logoIcon());

    nmt::NorvaneMacToolkitApp toolkit(app);
    toolkit.showScenes();
    const int exitCode = app.exec();
    toolkit.leaveIfBackgroundWorkRuns(exitCode);
    return exitCode;
}
