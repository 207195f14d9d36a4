#include "diagnostics/ScriptRunner.h"

#include "diagnostics/ChildEnvironment.h"
#include "diagnostics/Utf8StreamDecoder.h"

#include <QDir>

namespace nmt {

struct ScriptRunner::Impl {
    Ports ports;
    std::shared_ptr<platform::Queue> mainQueue;
    // Set while a child runs, from its launch until its exit reaches the main thread.
    std::unique_ptr<platform::ChildProcess> process;
};

std::shared_ptr<ScriptRunner> ScriptRunner::create(Ports ports, QString scriptDirectory,
                                                   QStringList clientProcesses) {
    return std::shared_ptr<ScriptRunner>(
        new ScriptRunner(ports, std::move(scriptDirectory), std::move(clientProcesses)));
}

ScriptRunner::ScriptRunner(Ports ports, QString scriptDirectory, QStringList clientProcesses)
    : impl_(std::make_unique<Impl>(Impl{ports, ports.dispatch.mainQueue(), nullptr})),
      scriptDirectory_(std::move(scriptDirectory)),
      clientProcesses_(std::move(clientProcesses)) {}

ScriptRunner::~ScriptRunner() {
    if (impl_->process) {
        impl_->process->terminate();
    }
}

void ScriptRunner::run(ScriptCatalog script, const QStringList& arguments) {
    // Refused while a child runs, also after an earlier refusal replaced `running` by `failed`:
    // a second child would leave the first one out of reach of Cancel.
    if (impl_->process) {
        setState({RunState::Failed{script, {LaunchError::AlreadyRunning{}}}});
        return;
    }
    auto& files = impl_->ports.files;
    auto& processes = impl_->ports.processes;
    const QString path =
        QDir::cleanPath(QDir(scriptDirectory_).absoluteFilePath(scriptFileName(script)));
    if (!files.isExecutableFile(path)) {
        // Something is there when its date can be read: then it is not missing, it may not be run.
        const bool present = files.modificationDate(path).has_value();
        setState(
            {RunState::Failed{script, present ? LaunchError{LaunchError::ScriptNotExecutable{path}}
                                              : LaunchError{LaunchError::ScriptNotFound{path}}}});
        return;
    }

    // "-f": none of the user's zsh start-up files (~/.zshenv, $ZDOTDIR/.zshenv) runs before the
    // script's own set-up; the environment is passed on as it is.
    platform::ChildCommand command{
        QStringLiteral("/bin/zsh"),
        QStringList{QStringLiteral("-f"), path} + arguments,
        files.homeDirectory(),
        childEnvironment(processes.environment(), processes.homeDirectory(), processes.userName(),
                         clientProcesses_),
    };
    setState({RunState::Running{script}});
    output_.clear();
    emit logBufferReset();

    auto launched = processes.launch(command, callbacksFor(script));
    if (auto* failure = std::get_if<platform::LaunchFailure>(&launched)) {
        setState({RunState::Failed{script, {LaunchError::Platform{failure->description}}}});
        return;
    }
    impl_->process = std::move(std::get<std::unique_ptr<platform::ChildProcess>>(launched));
}

void ScriptRunner::cancel() {
    if (impl_->process) {
        impl_->process->terminate();
    }
}

platform::ChildCallbacks ScriptRunner::callbacksFor(ScriptCatalog script) {
    // Both callbacks run on the child's platform thread and only hand the bytes on: decoding them
    // on the main thread, into text that the buffer keeps as it is, spares the thread that
    // empties the pipe every write into new memory. The main thread sees the chunks in the order
    // they were posted, and is the only one to use the decoder.
    // Neither callback holds the runner or the main queue: whatever they hold goes with the
    // child's thread, and nothing made for the main thread may go there.
    auto decoder = std::make_shared<Utf8StreamDecoder>();
    std::weak_ptr<ScriptRunner> weak = weak_from_this();
    std::weak_ptr<platform::Queue> weakMain = impl_->mainQueue;
    auto onOutput = [decoder, weak, weakMain](QByteArray chunk) {
        if (weak.expired() || chunk.isEmpty()) {
            return;  // nobody left to show it to, or nothing to show
        }
        // A short read keeps no more room than it fills while it waits.
        if (chunk.capacity() > 2 * chunk.size()) {
            chunk.squeeze();
        }
        if (auto main = weakMain.lock()) {
            main->async([weak, decoder, chunk = std::move(chunk)] {
                if (auto self = weak.lock()) {
                    self->appendOutput(decoder->decode(chunk));
                }
            });
        }
    };
    auto onExit = [decoder, weak, weakMain, script](std::int32_t status, QByteArray rest) {
        if (weak.expired()) {
            return;
        }
        if (auto main = weakMain.lock()) {
            main->async([weak, decoder, script, status, rest = std::move(rest)] {
                if (auto self = weak.lock()) {
                    self->finishRun(script, status, decoder->decode(rest) + decoder->finish());
                }
            });
        }
    };
    return {std::move(onOutput), std::move(onExit)};
}

void ScriptRunner::setState(RunState state) {
    state_ = std::move(state);
    emit stateChanged();
}

void ScriptRunner::appendOutput(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    output_.append(text);
    emit logBufferAppended(text);
}

void ScriptRunner::finishRun(ScriptCatalog script, std::int32_t status, const QString& rest) {
    appendOutput(rest);
    impl_->process.reset();
    setState({RunState::Completed{script, status}});
}

}  // namespace nmt
