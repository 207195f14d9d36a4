#pragma once

// Waiting in widget tests that run real children: the event loop keeps turning meanwhile.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace nmt::testing {

// The permissions of a script a test writes.
inline constexpr auto executableByOwner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Runs the event loop until `done` holds; false when `milliseconds` pass first. The default only
// catches a hang: what tests wait for takes well under a second.
template <typename Done>
bool waitFor(Done done, int milliseconds = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace nmt::testing
