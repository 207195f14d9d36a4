#pragma once

// The header's last line: "Focus Active Session" and the session tracker's information icon;
// below it, where the platform tells it, where the sessions are read from, and where the desktop
// shows no menu-bar item, what its menu would list: the count and each session, each focusable.

#include "session/DetectorStatus.h"
#include "ui/UiEnvironment.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace nmt::ui {

// The first session of a sessions status; absent for every other status and for an empty list.
std::optional<SessionInfo> activeSession(const DetectorStatus& status);

class SessionCard : public QWidget {
    Q_OBJECT

public:
    SessionCard(const UiEnvironment& env, QWidget* parent = nullptr);

    // Follows the monitor's status.
    void update(const DetectorStatus& status);

    QPushButton* focusButton() const { return focus_; }
    // The session list shown without a menu-bar item: its heading and one button per session.
    QLabel* sessionsHeading() const { return sessionsHeading_; }
    const std::vector<QPushButton*>& sessionButtons() const { return sessionButtons_; }

private:
    void focusActiveSession();
    void showSessions(const DetectorStatus& status);

    const UiEnvironment& env_;
    QPushButton* focus_;
    QLabel* sessionsHeading_ = nullptr;
    QVBoxLayout* sessionList_ = nullptr;
    std::vector<QPushButton*> sessionButtons_;
    std::optional<DetectorStatus> shown_;
};

}  // namespace nmt::ui
