#include "platform/linux/TrayStatusItem.h"

#include "platform/linux/TrayIcon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>

namespace nmt::platform {
namespace {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

// Menu text is shown verbatim: an ampersand is not a mnemonic.
QString verbatim(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

TrayStatusItem::TrayStatusItem(QObject* parent) : QObject(parent) {
    tray_.setContextMenu(&menu_);
    menu_.installEventFilter(this);
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    menu_.popup(QCursor::pos());
                }
            });
}

void TrayStatusItem::setLabel(const StatusLabel& label, const QString& toolTip) {
    label_ = label;
    tray_.setIcon(trayIconFor(label, drawing_));
    tray_.setToolTip(toolTip);
}

void TrayStatusItem::setMenu(std::vector<status_menu::Entry> entries) {
    menu_.clear();
    for (auto& entry : entries) {
        QAction* action = std::visit(
            Overloaded{
                [this](status_menu::Text& e) {
                    QAction* a = menu_.addAction(verbatim(e.text));
                    a->setEnabled(false);
                    return a;
                },
                [this](status_menu::Action& e) {
                    QAction* a = menu_.addAction(verbatim(e.text), this, std::move(e.triggered));
                    a->setShortcut(e.shortcut);
                    if (e.checked) {
                        a->setCheckable(true);
                        a->setChecked(*e.checked);
                    }
                    if (e.marker && drawing_) {
                        const QColor text = menu_.palette().color(QPalette::Active, QPalette::Text);
                        QIcon marker;
                        for (const int side : {16, 32}) {
                            marker.addPixmap(drawing_(*e.marker, text, side));
                        }
                        a->setIcon(marker);
                    }
                    return a;
                },
                [this](status_menu::Separator&) { return menu_.addSeparator(); },
            },
            entry);
        // Keep Qt from moving "Quit" or anything else into an application menu.
        action->setMenuRole(QAction::NoRole);
    }
}

// An open context menu does not take its own actions' shortcuts (Qt matches them only for a menu
// inside a menu bar), so the shown "Ctrl+Q" is honoured here.
bool TrayStatusItem::eventFilter(QObject* watched, QEvent* event) {
    // The theme's palette changed (every widget, the menu too, is told): the symbols follow it.
    // Watching the menu rather than the whole application keeps this off every other event.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == &menu_) {
        if (label_) {
            tray_.setIcon(trayIconFor(*label_, drawing_));
        }
        return false;
    }
    if (watched != &menu_ || event->type() != QEvent::KeyPress) {
        return false;
    }
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (QAction* action : menu_.actions()) {
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed && action->isEnabled()) {
            menu_.hide();
            action->trigger();
            return true;
        }
    }
    return false;
}

void TrayStatusItem::show() {
    tray_.show();
}

void TrayStatusItem::setSymbolDrawing(SymbolDrawing drawing) {
    drawing_ = std::move(drawing);
    if (label_) {
        tray_.setIcon(trayIconFor(*label_, drawing_));
    }
}

bool TrayStatusItem::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace nmt::platform
