#pragma once

// One diagnostic, drawn from its descriptor: its title and information icon, the duration picker
// where the diagnostic takes the duration, "Run" and "Open Latest Report". The row shows no run
// status of its own.

#include "diagnostics/ScriptCatalog.h"
#include "platform/Workspace.h"

#include <QWidget>

class QComboBox;
class QPushButton;

namespace nmt::ui {

class DiagnosticRow : public QWidget {
    Q_OBJECT

public:
    DiagnosticRow(ScriptCatalog script, platform::WorkspacePort& workspace,
                  QWidget* parent = nullptr);

    struct Model {
        bool running = false;
        bool reportExists = false;
        MonitorDuration duration = defaultMonitorDuration;
    };
    void update(const Model& model);

    ScriptCatalog script() const { return script_; }
    // Only in the row of a diagnostic that takes the duration (Network Monitor).
    QComboBox* durationPicker() const { return picker_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* openLatestButton() const { return openLatest_; }

signals:
    void durationChosen(nmt::MonitorDuration duration);
    void runRequested(nmt::ScriptCatalog script);
    void openLatestRequested(nmt::ScriptCatalog script);

private:
    const ScriptCatalog script_;
    QComboBox* picker_ = nullptr;
    QPushButton* run_;
    QPushButton* openLatest_;
};

}  // namespace nmt::ui
