#pragma once

// The status item as a freedesktop tray icon with a context menu. Most Linux trays open the menu
// only on a right click; a left click opens it here too, as a status item does.

#include "platform/StatusItem.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <optional>

namespace nmt::platform {

class TrayStatusItem final : public QObject, public StatusItemPort {
    Q_OBJECT

public:
    explicit TrayStatusItem(QObject* parent = nullptr);

    void setLabel(const StatusLabel& label, const QString& toolTip) override;
    void setMenu(std::vector<status_menu::Entry> entries) override;
    void show() override;
    bool isAvailable() const override;
    void setSymbolDrawing(SymbolDrawing drawing) override;

    QSystemTrayIcon& trayIcon() { return tray_; }
    QMenu& menu() { return menu_; }

protected:
    // Menu shortcuts; redraws the icon when the theme's palette changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu menu_;
    QSystemTrayIcon tray_;
    std::optional<StatusLabel> label_;
    SymbolDrawing drawing_;
};

}  // namespace nmt::platform
