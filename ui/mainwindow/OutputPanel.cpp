#include "ui/mainwindow/OutputPanel.h"

#include "ui/mainwindow/BrandLook.h"
#include "ui/mainwindow/RoundedBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace nmt::ui {
namespace {

constexpr int textPadding = 8;

}  // namespace

OutputPanel::OutputPanel(QWidget* parent)
    : QWidget(parent),
      cancel_(new QPushButton(QStringLiteral("Cancel"))),
      log_(new QPlainTextEdit) {
    cancel_->setToolTip(QStringLiteral("Stop the currently running diagnostic."));
    QPalette destructive = cancel_->palette();
    destructive.setColor(QPalette::ButtonText, Qt::red);
    cancel_->setPalette(destructive);
    // Hidden, it keeps its place: the header and everything below stay put when it comes and goes.
    QSizePolicy keepsItsPlace = cancel_->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    cancel_->setSizePolicy(keepsItsPlace);
    cancel_->setVisible(false);
    connect(cancel_, &QPushButton::clicked, this, &OutputPanel::cancelRequested);

    auto* header = new QHBoxLayout;
    header->addWidget(sectionHeading(QStringLiteral("Output")));
    header->addStretch();
    header->addWidget(cancel_);

    log_->setReadOnly(true);
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log_->setFrameShape(QFrame::NoFrame);
    log_->setFont(monospacedBodyFont());
    log_->setPlaceholderText(QStringLiteral("No output yet."));
    log_->document()->setDocumentMargin(textPadding);
    log_->setUndoRedoEnabled(false);

    auto* box = new RoundedBox(QPalette::Base, 0);
    box->setFixedHeight(logViewHeight);
    auto* boxLayout = new QVBoxLayout;
    boxLayout->addWidget(log_);
    box->setContent(boxLayout);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(stackSpacing);
    stack->addLayout(header);
    stack->addWidget(box);
}

void OutputPanel::follow(std::shared_ptr<ScriptRunner> runner) {
    if (runner == followed_) {
        return;
    }
    disconnect(appended_);
    disconnect(reset_);
    followed_ = std::move(runner);
    if (followed_) {
        appended_ = connect(followed_.get(), &ScriptRunner::logBufferAppended, this,
                            &OutputPanel::scheduleFlush);
        reset_ = connect(followed_.get(), &ScriptRunner::logBufferReset, this, [this] {
            resetPending_ = true;
            scheduleFlush();
        });
    }
    startOver();
    flush();
}

void OutputPanel::setCancelVisible(bool visible) {
    cancel_->setVisible(visible);
}

void OutputPanel::scheduleFlush() {
    if (flushPending_) {
        return;
    }
    flushPending_ = true;
    // A posted call, not a zero timer: the event loop runs timers, painting and input between
    // two posted calls, while a zero timer would wait for a lull a flood never leaves.
    QMetaObject::invokeMethod(this, &OutputPanel::flush, Qt::QueuedConnection);
}

void OutputPanel::flush() {
    flushPending_ = false;
    if (resetPending_ || (followed_ ? followed_->logBuffer().size() : 0) < shown_) {
        startOver();
    }
    if (!followed_) {
        return;
    }
    const ScriptOutput& output = followed_->logBuffer();
    if (output.size() == shown_) {
        return;
    }
    qsizetype end = std::min(output.size(), shown_ + sliceCharacters);
    // A cut never splits a character nor a line break written as two.
    if (end < output.size() && (output.at(end - 1).isHighSurrogate() ||
                                (output.at(end - 1) == u'\r' && output.at(end) == u'\n'))) {
        ++end;
    }
    QTextCursor cursor(log_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(output.mid(shown_, end - shown_));
    shown_ = end;
    scrollToEnd();
    if (shown_ < output.size()) {
        scheduleFlush();
    }
}

bool OutputPanel::upToDate() const {
    return !resetPending_ && shown_ == (followed_ ? followed_->logBuffer().size() : 0);
}

void OutputPanel::startOver() {
    resetPending_ = false;
    log_->setPlainText(QString());
    shown_ = 0;
}

void OutputPanel::scrollToEnd() {
    QScrollBar* bar = log_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace nmt::ui
