#pragma once

// Processes and files: child processes with one output pipe, the user's environment and home
// folder, directory listings, modification times, executability and the Trash.
//
// Outline to be completed with the script runner and the report functions; the two port names
// and the operations below are what the rest of the program relies on.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace nmt::platform {

using Environment = std::map<QString, QString>;

struct ChildSpec {
    QString executable;
    QStringList arguments;
    QString workingDirectory;
    Environment environment;
};

// Called on a platform thread. onOutput gets each chunk as the pipe delivers it (standard output
// and standard error share the pipe); onExit gets the termination status and whatever was still
// in the pipe.
struct ChildCallbacks {
    std::function<void(QByteArray chunk)> onOutput;
    std::function<void(std::int32_t status, QByteArray rest)> onExit;
};

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // The terminate request, sent to the child and everything it started.
    virtual void terminate() = 0;
};

struct LaunchFailure {
    QString description;
};

using LaunchResult = std::variant<std::unique_ptr<ChildProcess>, LaunchFailure>;

class ProcessesPort {
public:
    virtual ~ProcessesPort() = default;
    virtual LaunchResult launch(const ChildSpec& spec, ChildCallbacks callbacks) = 0;
    virtual Environment environment() = 0;
    virtual QString homeDirectory() = 0;
    virtual QString userName() = 0;
};

struct DirectoryEntry {
    QString name;
    QString path;
};

class FilesPort {
public:
    virtual ~FilesPort() = default;
    virtual QString homeDirectory() = 0;
    virtual bool isExecutableFile(const QString& path) = 0;
    // Shallow, hidden entries skipped; absent when the folder cannot be listed.
    virtual std::optional<std::vector<DirectoryEntry>> listDirectory(const QString& path) = 0;
    virtual std::optional<QDateTime> modificationDate(const QString& path) = 0;
    virtual bool trashItem(const QString& path) = 0;
};

}  // namespace nmt::platform
