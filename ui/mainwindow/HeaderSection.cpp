#include "ui/mainwindow/HeaderSection.h"

#include "ui/Icons.h"
#include "ui/mainwindow/BrandLook.h"
#include "ui/mainwindow/SessionCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nmt::ui {

HeaderSection::HeaderSection(const UiEnvironment& env, const QString& versionLine, QWidget* parent)
    : QWidget(parent), version_(new QLabel(versionLine)), sessionCard_(new SessionCard(env)) {
    auto* title = new QLabel(QStringLiteral("Norvane Mac Toolkit"));
    title->setFont(styledFont(TextStyle::title2));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, brandBlue());
    title->setPalette(titlePalette);

    version_->setFont(styledFont(TextStyle::caption));
    makeSecondary(*version_);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(title, 0, Qt::AlignLeft);
    left->addWidget(version_, 0, Qt::AlignLeft);
    left->addWidget(sessionCard_, 0, Qt::AlignLeft);

    auto* logo = new QLabel;
    logo->setPixmap(logoPixmap(logoHeight, logo->devicePixelRatioF()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(left);
    row->addStretch();
    row->addWidget(logo, 0, Qt::AlignVCenter);
}

}  // namespace nmt::ui
