// Listing the recent reports of a Desktop holding 10,000 files, 25 of them reports, against
// `ls -t` of the same folder.

#include "Figure.h"

#include "diagnostics/Reports.h"
#include "platform/linux/LinuxFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace nmt;

int main() {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString desktop = home.filePath("Desktop");
    QDir().mkpath(desktop);
    for (int i = 0; i < 10'000 - 25; ++i) {
        QFile(desktop + QStringLiteral("/Screenshot %1.png").arg(i)).open(QIODevice::WriteOnly);
    }
    for (int i = 0; i < 25; ++i) {
        const QString name = reportPrefix(allScripts[i % 3]) + QString::number(i) + ".html";
        QFile(desktop + "/" + name).open(QIODevice::WriteOnly);
    }

    platform::LinuxFiles files;
    std::size_t listed = 0;
    auto ours = [&] {
        listed = refreshedDesktopReports(files, defaultReportSortOrder()).recent.size();
    };
    auto ls = [&] {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        bench::wait(bench::spawn({"/bin/ls", "-t", desktop}, -1, null));
        close(null);
    };

    double oursTime = 1e9;
    double lsTime = 1e9;
    for (int round = 0; round < 10; ++round) {
        lsTime = std::min(lsTime, bench::bestOf(1, ls));
        oursTime = std::min(oursTime, bench::bestOf(1, ours));
    }
    if (listed != 20) {
        std::printf("report listing  listed %zu reports, not 20  FAIL\n", listed);
        return 1;
    }
    std::fprintf(stderr, "listing %.2f ms, ls -t %.2f ms\n", oursTime * 1e3, lsTime * 1e3);
    return bench::printFigure("report listing", oursTime / lsTime, 0.5) ? 0 : 1;
}
