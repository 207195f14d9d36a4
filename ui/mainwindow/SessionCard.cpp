#include "ui/mainwindow/SessionCard.h"

#include "ui/mainwindow/HelpLinks.h"
#include "ui/mainwindow/InfoButton.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace nmt::ui {

std::optional<SessionInfo> activeSession(const DetectorStatus& status) {
    const auto* list = status.sessionList();
    if (!list || list->empty()) {
        return std::nullopt;
    }
    return list->front();
}

SessionCard::SessionCard(const UiEnvironment& env, QWidget* parent)
    : QWidget(parent), env_(env), focus_(new QPushButton(QStringLiteral("Focus Active Session"))) {
    focus_->setToolTip(QStringLiteral("Brings the active Norvane RDP session window to focus."));
    connect(focus_, &QPushButton::clicked, this, &SessionCard::focusActiveSession);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(focus_);
    row->addWidget(makeInfoButton(
        help::sessionTracker,
        QStringLiteral(
            "Brings the currently active Norvane RDP session window to the front. Session "
            "detection uses Accessibility queries against Microsoft Windows App, falling back to "
            "Apple Events through System Events when the AX path returns empty."),
        env_.workspace));
    row->addStretch();
}

void SessionCard::update(const DetectorStatus& status) {
    focus_->setEnabled(activeSession(status).has_value());
}

void SessionCard::focusActiveSession() {
    // The status may have changed since the button was drawn.
    if (auto session = activeSession(env_.sessionMonitor->status())) {
        focusSession(env_.focus, *session);
    }
}

}  // namespace nmt::ui
