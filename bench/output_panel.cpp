// 50,000 chunks of 100 bytes through a runner's output path (platform callback, decoding, the
// main queue, logBuffer) into the Output panel, with the event loop running between chunks as it
// does while a script streams. The last tenth of the chunks must cost at most twice the first
// tenth: the panel's cost per chunk must not grow with the text it already shows. The total is
// printed beside appending the same text to a plain string.

#include "Figure.h"

#include "diagnostics/ScriptRunner.h"
#include "platform/ThreadDispatcher.h"
#include "ui/mainwindow/OutputPanel.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

using namespace nmt;

namespace {

constexpr int chunkCount = 50000;
constexpr int chunkBytes = 100;
constexpr int tenth = chunkCount / 10;
constexpr int rounds = 2;

// Every launch succeeds; the bench plays the child through the callbacks.
class HandPlayedProcesses final : public platform::ProcessesPort {
public:
    platform::ChildCallbacks callbacks;

    platform::LaunchResult launch(const platform::ChildCommand&,
                                  platform::ChildCallbacks given) override {
        callbacks = std::move(given);
        return std::make_unique<Child>();
    }
    platform::Environment environment() override { return {}; }
    QString homeDirectory() override { return QStringLiteral("/tmp"); }
    QString userName() override { return QStringLiteral("bench"); }

private:
    struct Child final : platform::ChildProcess {
        void terminate() override {}
    };
};

class AnyScript final : public platform::FilesPort {
public:
    QString homeDirectory() override { return QStringLiteral("/tmp"); }
    bool isExecutableFile(const QString&) override { return true; }
    std::optional<std::vector<platform::DirectoryEntry>> listDirectory(
        const QString&, const QStringList&) override {
        return std::vector<platform::DirectoryEntry>{};
    }
    std::optional<QDateTime> modificationDate(const QString&) override { return std::nullopt; }
    bool trashItem(const QString&) override { return false; }
};

QByteArray chunk(int i) {
    QByteArray line = QByteArray::number(i).rightJustified(6, '0') + "  probe ok  rtt 12.3 ms ";
    line += QByteArray(chunkBytes - 1 - line.size(), '.');
    return line + '\n';
}

using Seconds = std::chrono::duration<double>;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    platform::ThreadDispatcher dispatch;
    HandPlayedProcesses processes;
    AnyScript files;
    auto runner = ScriptRunner::create({processes, files, dispatch}, QStringLiteral("/scripts"));

    ui::OutputPanel panel;
    panel.resize(700, 160);
    panel.show();
    panel.follow(runner);

    std::vector<QByteArray> chunks;
    for (int i = 0; i < chunkCount; ++i) {
        chunks.push_back(chunk(i));
    }

    std::array<double, 10> tenths;
    tenths.fill(1e9);
    double total = 1e9;
    for (int round = 0; round < rounds; ++round) {
        runner->run(ScriptCatalog::traceRoute, {});
        QCoreApplication::processEvents();
        std::array<double, 10> took{};
        for (int i = 0; i < chunkCount; ++i) {
            const auto start = std::chrono::steady_clock::now();
            processes.callbacks.onOutput(chunks[std::size_t(i)]);
            // Until the panel shows it: the append, then the panel's flush and repaint.
            const qsizetype expected = qsizetype(i + 1) * chunkBytes;
            while (panel.logView()->document()->characterCount() - 1 < expected) {
                QCoreApplication::processEvents();
            }
            took[std::size_t(i / tenth)] +=
                Seconds(std::chrono::steady_clock::now() - start).count();
        }
        processes.callbacks.onExit(0, {});
        QCoreApplication::processEvents();
        for (std::size_t t = 0; t < tenths.size(); ++t) {
            tenths[t] = std::min(tenths[t], took[t]);
        }
        double sum = 0;
        for (double t : took) {
            sum += t;
        }
        total = std::min(total, sum);
    }
    if (panel.logView()->toPlainText() != runner->logBuffer().toString()) {
        std::printf("output panel  shows other text than the buffer  FAIL\n");
        return 1;
    }

    const double plain = bench::bestOf(rounds, [&] {
        QString text;
        for (const QByteArray& c : chunks) {
            text += QString::fromUtf8(c);
        }
        if (text.size() != qsizetype(chunkCount) * chunkBytes) {
            std::abort();
        }
    });

    std::fprintf(stderr,
                 "first tenth %.1f ms, last tenth %.1f ms, total %.1f ms, plain string %.1f ms\n",
                 tenths.front() * 1e3, tenths.back() * 1e3, total * 1e3, plain * 1e3);
    const bool flat =
        bench::printFigure("output panel last/first tenth", tenths.back() / tenths.front(), 2);
    std::printf("output panel total/plain string  ratio %.1f  (no bar)  INFO\n", total / plain);
    return flat ? 0 : 1;
}
