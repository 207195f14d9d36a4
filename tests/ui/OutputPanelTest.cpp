// The Output panel under a flood: text far larger than one turn's slice reaches the view over
// several turns of the event loop, painting and input go on in between, and in the end the view
// holds the whole buffer, in order, scrolled to its end.

#include "UiFixture.h"
#include "ui/mainwindow/OutputPanel.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace nmt::testing {
namespace {

constexpr qsizetype slice = ui::OutputPanel::sliceCharacters;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Numbered lines of about `characters` characters in all.
QString lines(qsizetype characters, const QString& tag = QStringLiteral("probe")) {
    QString text;
    for (int n = 0; text.size() < characters; ++n) {
        text += QStringLiteral("%1 %2  203.0.113.7 ok  rtt 12.3 ms\n").arg(tag).arg(n);
    }
    return text;
}

class BusyOutputPanel : public ::testing::Test {
protected:
    void SetUp() override {
        panel.resize(600, 160);
        panel.show();
        panel.follow(runner);
        start(runner);
    }
    // A new run of `r`, after its child (if any) exited.
    void start(const std::shared_ptr<ScriptRunner>& r) {
        if (r->state().isRunning()) {
            fx.processes.launches.back().exit(0);
            fx.dispatch.runUntilIdle();
        }
        r->run(ScriptCatalog::networkMonitor, {});
        fx.settle();
    }
    // One chunk of output from the newest child, handed to the runner.
    void output(const QString& text) {
        fx.processes.launches.back().output(text);
        fx.dispatch.runUntilIdle();
    }
    QString shown() const { return panel.logView()->toPlainText(); }
    // Turns of the event loop until the view holds the whole buffer; bounded, should it never.
    int turnsUntilUpToDate() {
        int turns = 0;
        while (!panel.upToDate() && turns < 100000) {
            QCoreApplication::processEvents();
            ++turns;
        }
        return turns;
    }
    bool scrolledToEnd() const {
        const QScrollBar* bar = panel.logView()->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    }

    UiFixture fx;
    std::shared_ptr<ScriptRunner> runner = fx.runners.monitorRunner();
    ui::OutputPanel panel;
};

TEST_F(BusyOutputPanel, OneHugeChunkArrivesOverManyTurnsWithPaintingAndInputBetween) {
    PaintCounter paints(panel.logView()->viewport());
    bool pressed = false;
    QObject::connect(panel.cancelButton(), &QPushButton::clicked, [&] { pressed = true; });
    panel.setCancelVisible(true);

    const QString flood = lines(20 * slice);
    output(flood);
    // A press that comes in right behind the flood.
    QMetaObject::invokeMethod(
        panel.cancelButton(), [&] { panel.cancelButton()->click(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pressed);  // handled on the first turn, long before the text is all in
    EXPECT_LE(shown().size(), 2 * slice);
    const int paintsSoFar = paints.paints;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GT(paints.paints, paintsSoFar);  // painted while text is still to come
    EXPECT_FALSE(panel.upToDate());

    EXPECT_GE(turnsUntilUpToDate(), 15);
    EXPECT_EQ(shown(), flood);
    EXPECT_TRUE(scrolledToEnd());
}

// Chunks keep arriving while the view catches up; what is shown is always a prefix of the buffer.
TEST_F(BusyOutputPanel, ManyChunksWhileCatchingUpStayInOrder) {
    for (int chunk = 0; chunk < 40; ++chunk) {
        output(lines(slice / 2 + 7 * chunk, QStringLiteral("chunk %1 line").arg(chunk)));
        QCoreApplication::processEvents();
        ASSERT_TRUE(runner->logBuffer().toString().startsWith(shown().left(shown().size() - 1)));
    }
    turnsUntilUpToDate();
    EXPECT_EQ(shown(), runner->logBuffer().toString());
    EXPECT_TRUE(scrolledToEnd());
}

// A cut at a slice's edge never splits a "\r\n": the view would show two line breaks for one.
TEST_F(BusyOutputPanel, SlicesKeepALineBreakOfTwoCharactersWhole) {
    // One character ahead, so that a slice's last character is a "\r".
    QString text = QStringLiteral("x");
    while (text.size() < 3 * slice) {
        text += QStringLiteral("ok\r\n");
    }
    output(text);
    turnsUntilUpToDate();
    // The view stores a line break as one separator: compare lines.
    EXPECT_EQ(shown(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// A new run, or another runner followed, while the view still catches up: it starts over
// with the new text only.
TEST_F(BusyOutputPanel, StartsOverWhileCatchingUp) {
    output(lines(10 * slice, QStringLiteral("first run")));
    QCoreApplication::processEvents();
    ASSERT_FALSE(panel.upToDate());

    start(runner);
    const QString second = lines(3 * slice, QStringLiteral("second run"));
    output(second);
    turnsUntilUpToDate();
    EXPECT_EQ(shown(), second);

    output(lines(10 * slice, QStringLiteral("more")));
    QCoreApplication::processEvents();
    auto other = fx.runners.traceRouteRunner();
    other->run(ScriptCatalog::traceRoute, {});
    fx.settle();
    output(QStringLiteral("hop 1\n"));
    panel.follow(other);
    turnsUntilUpToDate();
    EXPECT_EQ(shown(), "hop 1\n");

    panel.follow(runner);
    turnsUntilUpToDate();
    EXPECT_EQ(shown(), runner->logBuffer().toString());
    EXPECT_TRUE(scrolledToEnd());
}

}  // namespace
}  // namespace nmt::testing
