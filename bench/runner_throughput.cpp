// A script writing 64 MB, from run to completed, against the same script piped into cat. The two
// run back to back as a pair, 40 pairs, taking turns to go first; the figure is the median of the
// pairs' ratios. A pair meets one state of the machine, and the median leaves out the pairs that
// a burst of other work hit on one side (the fastest run of each side alone swings with one lucky
// run of the other).
//
// Beside it, this process's resident memory once the first run has ended, holding the run's
// whole output, against the 64 MB the script wrote.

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

#include <algorithm>
#include <vector>

using namespace nmt;

namespace {

// "VmRSS" or "VmHWM" of this process, in kB.
long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

}  // namespace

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

    const long beforeKb = statusKb("VmRSS");
    runnerRun();
    const long residentKb = statusKb("VmRSS");
    std::fprintf(stderr, "before the first run: resident %ld kB\n", beforeKb);
    const long peakKb = statusKb("VmHWM");

    constexpr int pairs = 40;
    std::vector<double> ratios;
    std::vector<double> runnerTimes;
    std::vector<double> pipedTimes;
    for (int pair = 0; pair < pairs; ++pair) {
        double runnerTime = 0;
        double pipedTime = 0;
        if (pair % 2 == 0) {
            pipedTime = bench::bestOf(1, piped);
            runnerTime = bench::bestOf(1, runnerRun);
        } else {
            runnerTime = bench::bestOf(1, runnerRun);
            pipedTime = bench::bestOf(1, piped);
        }
        ratios.push_back(runnerTime / pipedTime);
        runnerTimes.push_back(runnerTime);
        pipedTimes.push_back(pipedTime);
    }
    if (received != 64 * 1024 * 1024) {
        std::printf("runner throughput  received %lld characters, not 64 MiB  FAIL\n",
                    static_cast<long long>(received));
        return 1;
    }
    std::fprintf(stderr, "median runner %.1f ms, piped %.1f ms\n", bench::median(runnerTimes) * 1e3,
                 bench::median(pipedTimes) * 1e3);
    std::fprintf(stderr, "after the first run: resident %ld kB, peak %ld kB\n", residentKb, peakKb);
    bool pass = bench::printFigure("runner throughput", bench::median(ratios), 1.3);
    pass = bench::printFigure("memory at the end of a 64 MB run / 64 MB",
                              double(residentKb) / (64 * 1024), 2.5) &&
           pass;
    return pass ? 0 : 1;
}
