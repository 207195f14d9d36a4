// Nothing moves under the pointer: "Cancel" coming and going leaves the sections in place, the
// row buttons of the report table stay put when the list grows past the view, and the table's
// columns keep their text apart.

#include "UiFixture.h"
#include "ui/mainwindow/DiagnosticsSection.h"
#include "ui/mainwindow/OutputPanel.h"
#include "ui/mainwindow/RecentReportsModel.h"
#include "ui/mainwindow/RecentReportsSection.h"

#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace nmt::testing {
namespace {

class StableLayout : public ::testing::Test {
protected:
    void SetUp() override {
        window->resize(760, 700);
        window->show();
        fx.settle();
    }
    // A run of Trace Route that ends at once: its end refreshes the report list.
    void runToTheEnd() {
        window->diagnostics()->row(ScriptCatalog::traceRoute)->runButton()->click();
        fx.settle();
        fx.processes.launchOf(ScriptCatalog::traceRoute)->exit(0);
        fx.settle();
    }
    void addReports(int count) {
        for (int i = 0; i < count; ++i) {
            const int n = reportCount++;
            fx.files.addReport(QString("NorvaneNetMonitor_%1.html").arg(n),
                               QDateTime(QDate(2025, 3, 3), QTime(9, 0)).addSecs(n + 1));
        }
    }
    QPoint inWindow(const QWidget* w) const { return w->mapTo(window.get(), QPoint(0, 0)); }
    ui::RecentReportsSection& reports() { return *window->recentReports(); }

    UiFixture fx;
    std::unique_ptr<ui::MainWindow> window = fx.makeWindow();
    int reportCount = 0;
};

TEST_F(StableLayout, CancelComingAndGoingMovesNothing) {
    QWidget* log = window->output()->logView();
    QWidget* table = &reports();
    const QPoint logAt = inWindow(log);
    const QPoint reportsAt = inWindow(table);

    window->diagnostics()->row(ScriptCatalog::traceRoute)->runButton()->click();
    fx.settle();
    ASSERT_FALSE(window->output()->cancelButton()->isHidden());
    EXPECT_EQ(inWindow(log), logAt);
    EXPECT_EQ(inWindow(table), reportsAt);

    fx.processes.launchOf(ScriptCatalog::traceRoute)->exit(0);
    fx.settle();
    ASSERT_TRUE(window->output()->cancelButton()->isHidden());
    EXPECT_EQ(inWindow(log), logAt);
    EXPECT_EQ(inWindow(table), reportsAt);
}

TEST_F(StableLayout, RowButtonsStayPutWhenTheListGrowsPastTheView) {
    addReports(2);
    runToTheEnd();
    ASSERT_FALSE(reports().showsPlaceholder());
    auto buttonsOfFirstRow = [&] { return reports().actions(0)->findChildren<QToolButton*>(); };
    ASSERT_EQ(buttonsOfFirstRow().size(), 2);
    const QPoint openAt = inWindow(buttonsOfFirstRow()[0]);
    const QPoint trashAt = inWindow(buttonsOfFirstRow()[1]);

    addReports(recentReportsLimit);
    runToTheEnd();
    ASSERT_EQ(reports().table()->model()->rowCount(), recentReportsLimit);
    ASSERT_GT(reports().table()->verticalScrollBar()->maximum(), 0);  // more rows than fit
    EXPECT_EQ(inWindow(buttonsOfFirstRow()[0]), openAt);
    EXPECT_EQ(inWindow(buttonsOfFirstRow()[1]), trashAt);
}

// Measured on the picture of the first row: the columns of pixels where the timestamp's text
// ends and where the report type's text begins.
TEST_F(StableLayout, TimestampAndReportTypeTextsStandApart) {
    addReports(1);
    runToTheEnd();
    QTableView* table = reports().table();
    const QRect timestamp =
        table->visualRect(table->model()->index(0, ui::RecentReportsModel::timestampColumn));
    const QRect type =
        table->visualRect(table->model()->index(0, ui::RecentReportsModel::typeColumn));
    const QImage row = table->viewport()->grab(timestamp.united(type)).toImage();
    const QRgb background = row.pixel(0, 0);
    auto inked = [&](int x) {
        for (int y = 0; y < row.height(); ++y) {
            if (row.pixel(x, y) != background) {
                return true;
            }
        }
        return false;
    };
    int lastTimestampInk = -1;
    for (int x = 0; x < timestamp.width(); ++x) {
        lastTimestampInk = inked(x) ? x : lastTimestampInk;
    }
    int firstTypeInk = -1;
    for (int x = timestamp.width(); x < row.width() && firstTypeInk < 0; ++x) {
        firstTypeInk = inked(x) ? x : -1;
    }
    ASSERT_GE(lastTimestampInk, 0);
    ASSERT_GT(firstTypeInk, 0);
    EXPECT_GE(firstTypeInk - lastTimestampInk, 12);
}

}  // namespace
}  // namespace nmt::testing
