#pragma once

// The "Output" section: the live text of the runner the window follows, kept scrolled to its end,
// and "Cancel" while that runner runs.
//
// Output arrives in many small chunks. The panel appends only what is new to the text view, at
// most one slice of it per turn of the event loop however much arrived meanwhile, so that painting
// and input go on during a flood; the rest follows on the next turns.

#include "diagnostics/ScriptRunner.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace nmt::ui {

class OutputPanel : public QWidget {
    Q_OBJECT

public:
    explicit OutputPanel(QWidget* parent = nullptr);

    // Shows the runner's whole output when it is another runner than the one followed so far.
    void follow(std::shared_ptr<ScriptRunner> runner);
    void setCancelVisible(bool visible);

    // Appends the next slice of the followed output to the view; schedules another turn while
    // text is left.
    void flush();
    // Whether the view shows the whole followed output.
    bool upToDate() const;

    QPlainTextEdit* logView() const { return log_; }
    QPushButton* cancelButton() const { return cancel_; }

    static constexpr int logViewHeight = 104;
    // The most characters one turn of the event loop adds to the view.
    static constexpr qsizetype sliceCharacters = 32 * 1024;

signals:
    void cancelRequested();

private:
    void scheduleFlush();
    void startOver();
    void scrollToEnd();

    QPushButton* cancel_;
    QPlainTextEdit* log_;
    std::shared_ptr<ScriptRunner> followed_;
    QMetaObject::Connection appended_;
    QMetaObject::Connection reset_;
    // Characters of the followed output already in the view.
    qsizetype shown_ = 0;
    bool resetPending_ = false;
    bool flushPending_ = false;
};

}  // namespace nmt::ui
