#pragma once

// "Start at Login" on Linux: an entry in the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, ~/.config/autostart where that is not set), which the desktop
// session starts at login. The entry is written whole under a temporary name and renamed into
// place, so nothing is ever written through a link; a link or anything else that is not a plain
// file at the entry's place is the user's and is left alone.

#include "platform/LoginItem.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace nmt::platform {

class XdgAutostart final : public LoginItemPort {
public:
    // The entry starts `program`; `note` says why a change was refused (for the debug log).
    explicit XdgAutostart(QString program, std::function<void(const QString&)> note = {});

    // The entry is there and not switched off (Hidden=true, X-GNOME-Autostart-enabled=false).
    bool isEnabled() override;
    bool setEnabled(bool enabled) override;

    // Where the entry is: norvane-mac-toolkit.desktop in the autostart folder.
    static QString entryPath();
    // The entry that starts `program`; empty when its path cannot be written in one (a line
    // break).
    static QByteArray entryFor(const QString& program);
    // `program` as the Exec key's one argument: quoted where it holds a reserved character,
    // with the escapes that freedesktop.org's desktop entry format asks for.
    static QString execValue(const QString& program);

private:
    bool write();
    bool remove();
    void say(const QString& text) const;

    const QString program_;
    const std::function<void(const QString&)> note_;
};

}  // namespace nmt::platform
