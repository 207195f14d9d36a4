#pragma once

// The header's last line: "Focus Active Session" and the session tracker's information icon.

#include "session/DetectorStatus.h"
#include "ui/UiEnvironment.h"

#include <QWidget>

#include <optional>

class QPushButton;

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

private:
    void focusActiveSession();

    const UiEnvironment& env_;
    QPushButton* focus_;
};

}  // namespace nmt::ui
