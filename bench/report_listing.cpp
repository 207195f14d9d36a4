// Listing the recent reports of a Desktop holding 10,000 files, then 100,000, 25 of them reports,
// against `ls -t` of the same folder, the fastest of 10 alternating runs of each: the listing
// must stay a small part of what sorting the folder by date costs, however full it is.

#include "Figure.h"

#include "diagnostics/Reports.h"
#include "platform/linux/LinuxFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace nmt;

namespace {

constexpr int reports = 25;

// Fills the Desktop up to `files` files, the reports among them.
void fill(const QString& desktop, int from, int files) {
    for (int i = from; i < files - reports; ++i) {
        QFile(desktop + QStringLiteral("/Screenshot %1.png").arg(i)).open(QIODevice::WriteOnly);
    }
}

bool measure(platform::LinuxFiles& files, const QString& desktop, const char* figure) {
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
        std::printf("%s  listed %zu reports, not 20  FAIL\n", figure, listed);
        return false;
    }
    std::fprintf(stderr, "%s: listing %.2f ms, ls -t %.2f ms\n", figure, oursTime * 1e3,
                 lsTime * 1e3);
    return bench::printFigure(figure, oursTime / lsTime, 0.2);
}

}  // namespace

int main() {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString desktop = home.filePath("Desktop");
    QDir().mkpath(desktop);
    for (int i = 0; i < reports; ++i) {
        const QString name = reportPrefix(allScripts[i % 3]) + QString::number(i) + ".html";
        QFile(desktop + "/" + name).open(QIODevice::WriteOnly);
    }
    platform::LinuxFiles files;
    fill(desktop, 0, 10'000);
    bool pass = measure(files, desktop, "listing of 10,000 files, 25 reports / ls -t");
    fill(desktop, 10'000 - reports, 100'000);
    pass = measure(files, desktop, "listing of 100,000 files, 25 reports / ls -t") && pass;
    return pass ? 0 : 1;
}
