#include "ui/mainwindow/DiagnosticsSection.h"

#include "ui/mainwindow/BrandLook.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nmt::ui {

DiagnosticsSection::DiagnosticsSection(platform::WorkspacePort& workspace, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(stackSpacing);
    stack->addWidget(sectionHeading(QStringLiteral("Diagnostics")));
    for (ScriptCatalog script : allScripts) {
        rows_[indexOf(script)] = new DiagnosticRow(script, workspace);
        stack->addWidget(rows_[indexOf(script)]);
    }
}

}  // namespace nmt::ui
