// A script writing 64 MB, from run to completed, against the same script piped into cat.

#include "Figure.h"

#include "diagnostics/ScriptRunner.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

using namespace nmt;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scripts;
    const QString path = scripts.filePath(scriptFileName(ScriptCatalog::networkMonitor));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(
        "yes 'probe 203.0.113.7 ok  rtt 12.3 ms  loss 0 %  jitter 0.4 ms' | "
        "head -c 67108864\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    platform::ThreadDispatcher dispatch;
    platform::LinuxProcesses processes;
    platform::LinuxFiles files;
    auto runner = ScriptRunner::create({processes, files, dispatch}, scripts.path());
    qsizetype received = 0;
    auto runnerRun = [&] {
        QEventLoop loop;
        auto done = QObject::connect(runner.get(), &ScriptRunner::stateChanged, [&] {
            if (!runner->state().isRunning()) {
                loop.quit();
            }
        });
        runner->run(ScriptCatalog::networkMonitor, {});
        loop.exec();
        QObject::disconnect(done);
        received = runner->logBuffer().size();
    };
    auto piped = [&] {
        int ends[2];
        pipe2(ends, O_CLOEXEC);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t writer = bench::spawn({"/bin/zsh", path}, -1, ends[1]);
        const pid_t reader = bench::spawn({"/bin/cat"}, ends[0], null);
        close(ends[0]);
        close(ends[1]);
        close(null);
        bench::wait(writer);
        bench::wait(reader);
    };

    double runnerTime = 1e9;
    double pipedTime = 1e9;
    for (int round = 0; round < 15; ++round) {  // interleaved, so both see the same machine
        pipedTime = std::min(pipedTime, bench::bestOf(1, piped));
        runnerTime = std::min(runnerTime, bench::bestOf(1, runnerRun));
    }
    if (received != 64 * 1024 * 1024) {
        std::printf("runner throughput  received %lld characters, not 64 MiB  FAIL\n",
                    static_cast<long long>(received));
        return 1;
    }
    std::fprintf(stderr, "runner %.1f ms, piped %.1f ms\n", runnerTime * 1e3, pipedTime * 1e3);
    return bench::printFigure("runner throughput", runnerTime / pipedTime, 1.3) ? 0 : 1;
}
