#pragma once

// The top of the main window: the title, the version line and the session card on the left, the
// logo on the right.

#include "ui/UiEnvironment.h"

#include <QWidget>

class QLabel;

namespace nmt::ui {

class SessionCard;

class HeaderSection : public QWidget {
    Q_OBJECT

public:
    HeaderSection(const UiEnvironment& env, const QString& versionLine, QWidget* parent = nullptr);

    SessionCard* sessionCard() const { return sessionCard_; }
    QLabel* versionLabel() const { return version_; }

    static constexpr int logoHeight = 64;

private:
    QLabel* version_;
    SessionCard* sessionCard_;
};

}  // namespace nmt::ui
