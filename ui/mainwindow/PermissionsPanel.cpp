#include "ui/mainwindow/PermissionsPanel.h"

#include "permissions/PermissionsService.h"
#include "ui/Icons.h"
#include "ui/mainwindow/BrandLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nmt::ui {
namespace {

const QColor orange(255, 149, 0);
constexpr int panelPadding = 12;

}  // namespace

PermissionsPanel::PermissionsPanel(PermissionsService& permissions,
                                   platform::AccessibilityPort& accessibility, QWidget* parent)
    : RoundedBox(QPalette::Base, panelPadding, parent),
      accessibility_(accessibility),
      grant_(new QPushButton(QStringLiteral("Grant"))),
      advice_(new QLabel) {
    grant_->setToolTip(QStringLiteral("Open System Settings to grant the missing permission."));
    // What the attempt finds shows with the next refresh, when it did not help.
    connect(grant_, &QPushButton::clicked, this,
            [&permissions] { permissions.requestAccessibilityGrant(); });
    advice_->setWordWrap(true);
    advice_->setVisible(false);
    advice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    advice_->setObjectName(QStringLiteral("accessibilityAdvice"));

    auto* triangle = new QLabel;
    const int side = QFontMetrics(font()).height();
    triangle->setPixmap(
        glyphPixmap(Glyph::warning, orange, QSize(side, side), devicePixelRatioF()));

    auto* row = new QHBoxLayout;
    row->addWidget(triangle);
    row->addWidget(new QLabel(QStringLiteral("Accessibility")));
    row->addStretch();
    row->addWidget(grant_);

    auto* stack = new QVBoxLayout;
    stack->setSpacing(stackSpacing);
    stack->addWidget(sectionHeading(QStringLiteral("Permissions")));
    stack->addLayout(row);
    stack->addWidget(advice_);
    setContent(stack);
    updateAdvice();
}

void PermissionsPanel::updateAdvice() {
    const QString advice = accessibility_.trustAdvice();
    if (advice == advice_->text()) {
        return;
    }
    advice_->setText(advice);
    advice_->setAccessibleName(advice);
    advice_->setVisible(!advice.isEmpty());
    fitAdvice();
}

void PermissionsPanel::resizeEvent(QResizeEvent* event) {
    RoundedBox::resizeEvent(event);
    fitAdvice();
}

void PermissionsPanel::fitAdvice() {
    const int width = advice_->width() > 0 ? advice_->width() : advice_->sizeHint().width();
    advice_->setMinimumHeight(advice_->text().isEmpty() ? 0 : advice_->heightForWidth(width));
}

}  // namespace nmt::ui
