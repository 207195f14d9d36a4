#include "ui/mainwindow/InfoButton.h"

#include "ui/Icons.h"
#include "ui/mainwindow/BrandLook.h"

#include <QLabel>
#include <QToolButton>

namespace nmt::ui {
namespace {

// The small image scale.
constexpr int iconSide = 14;

}  // namespace

std::optional<QUrl> infoLinkURL(const std::optional<QString>& link) {
    if (!link || link->isEmpty()) {
        return std::nullopt;
    }
    QUrl url(*link, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    return url;
}

QWidget* makeInfoButton(const std::optional<QString>& link, const QString& tooltip,
                        platform::WorkspacePort& workspace, QWidget* parent) {
    if (auto url = infoLinkURL(link)) {
        auto* button = new QToolButton(parent);
        button->setAutoRaise(true);
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        button->setIconSize(QSize(iconSide, iconSide));
        button->setIcon(glyphIcon(Glyph::info, secondaryColor(*button)));
        button->setToolTip(tooltip);
        button->setCursor(Qt::PointingHandCursor);
        QObject::connect(button, &QToolButton::clicked, button,
                         [&workspace, url = *url] { workspace.openURL(url); });
        return button;
    }
    auto* label = new QLabel(parent);
    label->setPixmap(glyphPixmap(Glyph::info, secondaryColor(*label), QSize(iconSide, iconSide),
                                 label->devicePixelRatioF()));
    label->setToolTip(tooltip);
    return label;
}

}  // namespace nmt::ui
