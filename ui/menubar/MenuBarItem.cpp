#include "ui/menubar/MenuBarItem.h"

#include "ui/menubar/MenuBarContent.h"
#include "ui/menubar/MenuBarIcon.h"

#include <QApplication>
#include <QCursor>

namespace nmt::ui {
namespace {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

}  // namespace

MenuBarItem::MenuBarItem(const UiEnvironment& env, std::function<void()> openMainWindow,
                         QObject* parent)
    : QObject(parent), env_(env), openMainWindow_(std::move(openMainWindow)) {
    tray_.setContextMenu(&menu_);
#ifndef Q_OS_MACOS
    // A status item opens its menu on a click; most Linux trays only do so on a right click.
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    menu_.popup(QCursor::pos());
                }
            });
#endif
    connect(env_.sessionMonitor.get(), &SessionMonitor::statusChanged, this, [this] {
        updateLabel();
        rebuildMenu();
    });
    connect(env_.permissions.get(), &PermissionsService::axTrustedChanged, this,
            &MenuBarItem::updateLabel);
    updateLabel();
    rebuildMenu();
}

MenuBarItem::~MenuBarItem() = default;

void MenuBarItem::show() {
    tray_.show();
}

void MenuBarItem::updateLabel() {
    label_ = menuBarLabel(env_.permissions->axTrusted(), env_.sessionMonitor->status());
    tray_.setIcon(menuBarIcon(label_));
    tray_.setToolTip(menuBarToolTip(label_));
}

void MenuBarItem::rebuildMenu() {
    menu_.clear();
    for (const menu::Entry& entry : menuEntries(env_.sessionMonitor->status())) {
        QAction* action = std::visit(
            Overloaded{
                [this](const menu::Text& e) {
                    QAction* a = menu_.addAction(e.text);
                    a->setEnabled(false);
                    return a;
                },
                [this](const menu::Session& e) {
                    // Titles are shown verbatim: an ampersand is not a mnemonic.
                    QString text = e.text;
                    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
                    return menu_.addAction(text, this, [this, session = e.session] {
                        focusSession(env_.focus, session);
                    });
                },
                [this](const menu::Separator&) { return menu_.addSeparator(); },
                [this](const menu::OpenWindow&) {
                    return menu_.addAction(openWindowText, this, &MenuBarItem::openToolkitWindow);
                },
                [this](const menu::Quit&) {
                    QAction* a = menu_.addAction(quitText, qApp, &QCoreApplication::quit);
                    a->setShortcut(QKeySequence::Quit);
                    return a;
                },
            },
            entry);
        // Keep Qt from moving "Quit" or anything else into an application menu.
        action->setMenuRole(QAction::NoRole);
    }
}

void MenuBarItem::openToolkitWindow() {
    env_.workspace.activateSelfIgnoringOtherApps();
    openMainWindow_();
}

}  // namespace nmt::ui
