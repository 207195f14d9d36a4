#pragma once

// The "Diagnostics" heading and one row per diagnostic, in catalogue order.

#include "ui/mainwindow/DiagnosticRow.h"

#include <array>

namespace nmt::ui {

class DiagnosticsSection : public QWidget {
    Q_OBJECT

public:
    DiagnosticsSection(platform::WorkspacePort& workspace, QWidget* parent = nullptr);

    DiagnosticRow* row(ScriptCatalog script) const { return rows_[indexOf(script)]; }

private:
    std::array<DiagnosticRow*, allScripts.size()> rows_{};
};

}  // namespace nmt::ui
