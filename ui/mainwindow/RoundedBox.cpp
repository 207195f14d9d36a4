#include "ui/mainwindow/RoundedBox.h"

#include "ui/mainwindow/BrandLook.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace nmt::ui {
namespace {

QPainterPath roundedPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, framedCornerRadius, framedCornerRadius);
    return path;
}

}  // namespace

RoundedBox::RoundedBox(QPalette::ColorRole background, int padding, QWidget* parent)
    : QWidget(parent), background_(background), padding_(padding) {}

void RoundedBox::setContent(QLayout* content) {
    content->setContentsMargins(padding_, padding_, padding_, padding_);
    setLayout(content);
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedPath(rect()), palette().color(background_));
}

void RoundedBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Children (a scroll bar at the edge, say) are clipped to the rounded corners as well.
    setMask(QRegion(roundedPath(rect()).toFillPolygon().toPolygon()));
}

}  // namespace nmt::ui
