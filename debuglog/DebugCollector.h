#pragma once

#include <QString>
#include <QStringList>

namespace nmt {

// The trace lines of one detection pass, in the order they were written.
class DebugCollector {
public:
    QStringList lines;

    // Moves the lines out, leaving the collector empty.
    QStringList take() { return std::exchange(lines, {}); }
};

// Appends a line when a collector is present.
inline void trace(DebugCollector* collector, const QString& line) {
    if (collector) {
        collector->lines.append(line);
    }
}

}  // namespace nmt
