#include "ui/mainwindow/SessionCard.h"

#include "ui/Icons.h"
#include "ui/mainwindow/BrandLook.h"
#include "ui/mainwindow/HelpLinks.h"
#include "ui/mainwindow/InfoButton.h"
#include "ui/menubar/MenuBarContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(focus_);
    row->addWidget(makeInfoButton(
        help::sessionTracker,
        QStringLiteral("Brings the currently active Norvane RDP session window to the front. ") +
            env_.focus.client.detectionHelp,
        env_.workspace));
    row->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    if (!env_.sessionSource.isEmpty()) {
        auto* source = new QLabel(env_.sessionSource);
        source->setObjectName(QStringLiteral("sessionSource"));
        source->setFont(styledFont(TextStyle::caption));
        makeSecondary(*source);
        column->addWidget(source);
    }
    // Without a menu-bar item this window is the whole interface.
    if (!env_.statusItemAvailable) {
        sessionsHeading_ = new QLabel;
        sessionList_ = new QVBoxLayout;
        sessionList_->setSpacing(2);
        column->addWidget(sessionsHeading_);
        column->addLayout(sessionList_);
    }
}

void SessionCard::update(const DetectorStatus& status) {
    focus_->setEnabled(activeSession(status).has_value());
    if (sessionList_ && shown_ != status) {
        showSessions(status);
    }
}

void SessionCard::showSessions(const DetectorStatus& status) {
    shown_ = status;
    for (QPushButton* button : sessionButtons_) {
        delete button;
    }
    sessionButtons_.clear();
    // The menu's session section: the same texts, the same actions.
    bool heading = true;
    for (const menu::Entry& entry : menuEntries(status, env_.focus.client.displayName)) {
        if (const auto* text = std::get_if<menu::Text>(&entry); text && heading) {
            sessionsHeading_->setText(text->text);
            heading = false;
        } else if (const auto* session = std::get_if<menu::Session>(&entry)) {
            auto* button = new QPushButton(session->text);
            button->setFlat(true);
            if (session->session.minimized) {
                button->setIcon(minimizedMarker(palette()));
                button->setToolTip(minimizedMarkerText);
                button->setAccessibleDescription(minimizedMarkerText);
            }
            connect(button, &QPushButton::clicked, this,
                    [this, info = session->session] { focusSession(env_.focus, info); });
            sessionList_->addWidget(button, 0, Qt::AlignLeft);
            sessionButtons_.push_back(button);
        }
    }
}

void SessionCard::focusActiveSession() {
    // The status may have changed since the button was drawn.
    if (auto session = activeSession(env_.sessionMonitor->status())) {
        focusSession(env_.focus, *session);
    }
}

}  // namespace nmt::ui
