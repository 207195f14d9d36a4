#pragma once

// Runs one diagnostic script at a time as a child process, streams what it writes into logBuffer
// (the script's output, not a log of the runner), lets the user cancel it, and records how the run
// ended. Owned by a shared_ptr; output and exit work holds it weakly.

#include "diagnostics/RunState.h"
#include "diagnostics/ScriptCatalog.h"
#include "diagnostics/ScriptOutput.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Processes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace nmt {

class ScriptRunner : public QObject, public std::enable_shared_from_this<ScriptRunner> {
    Q_OBJECT

public:
    struct Ports {
        platform::ProcessesPort& processes;
        platform::FilesPort& files;
        platform::Dispatcher& dispatch;
    };

    // `clientProcesses`: the RDP client's process names, for the scripts to find its
    // connections by.
    static std::shared_ptr<ScriptRunner> create(Ports ports, QString scriptDirectory,
                                                QStringList clientProcesses = {});
    // Terminates a running child and waits until its platform thread is done (what ignores the
    // request is killed after a short grace); publishes nothing.
    ~ScriptRunner() override;

    // Main thread. Every outcome lands in state().
    void run(ScriptCatalog script, const QStringList& arguments);
    // Main thread. Asks a running child to terminate; changes nothing by itself.
    void cancel();

    const RunState& state() const { return state_; }
    // The whole output of the current or last run.
    const ScriptOutput& logBuffer() const { return output_; }
    const QString& scriptDirectory() const { return scriptDirectory_; }

signals:
    void stateChanged();
    // logBuffer was cleared at a start.
    void logBufferReset();
    // `text` was added at the end of logBuffer.
    void logBufferAppended(const QString& text);

private:
    ScriptRunner(Ports ports, QString scriptDirectory, QStringList clientProcesses);
    platform::ChildCallbacks callbacksFor(ScriptCatalog script);
    void setState(RunState state);
    void appendOutput(const QString& text);
    void finishRun(ScriptCatalog script, std::int32_t status, const QString& rest);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    RunState state_;
    ScriptOutput output_;
    const QString scriptDirectory_;
    const QStringList clientProcesses_;
};

}  // namespace nmt
