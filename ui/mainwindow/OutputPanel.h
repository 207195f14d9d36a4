#pragma once

// The "Output" section: the live text of the runner the window follows, kept scrolled to its end,
// and "Cancel" while that runner runs.
//
// Output arrives in many small chunks. The panel appends only what is new to the text view, and
// does so once per pass of the event loop however many chunks arrived meanwhile.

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

    // Shows the runner's whole buffer when it differs from the one followed so far.
    void follow(std::shared_ptr<ScriptRunner> runner);
    void setCancelVisible(bool visible);

    // Brings the view up to date with the followed buffer now.
    void flush();

    QPlainTextEdit* logView() const { return log_; }
    QPushButton* cancelButton() const { return cancel_; }

    static constexpr int logViewHeight = 104;

signals:
    void cancelRequested();

private:
    void scheduleFlush();
    void showWholeBuffer();
    void scrollToEnd();

    QPushButton* cancel_;
    QPlainTextEdit* log_;
    std::shared_ptr<ScriptRunner> followed_;
    QMetaObject::Connection appended_;
    QMetaObject::Connection reset_;
    // Characters of the followed buffer already in the view.
    qsizetype shown_ = 0;
    bool resetPending_ = false;
    bool flushPending_ = false;
};

}  // namespace nmt::ui
