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

PermissionsPanel::PermissionsPanel(PermissionsService& permissions, QWidget* parent)
    : RoundedBox(QPalette::Base, panelPadding, parent),
      grant_(new QPushButton(QStringLiteral("Grant"))) {
    grant_->setToolTip(QStringLiteral("Open System Settings to grant the missing permission."));
    connect(grant_, &QPushButton::clicked, this,
            [&permissions] { permissions.requestAccessibilityGrant(); });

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
    setContent(stack);
}

}  // namespace nmt::ui
