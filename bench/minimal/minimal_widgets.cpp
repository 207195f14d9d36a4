// The least a Qt Widgets tray application is: an empty shown window and a tray icon. The idle-cost
// benchmark sets the application's resident memory beside this one's.

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(600, 400);
    window.show();
    QPixmap square(32, 32);
    square.fill(Qt::gray);
    QSystemTrayIcon tray{QIcon(square)};
    tray.show();
    return app.exec();
}
