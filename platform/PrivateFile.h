#pragma once

// Files this application writes for the user alone, in a folder of the user's own: the debug
// log and the simulated desktop's event log. Someone who can plant a name there must not make
// the application write elsewhere, so nothing is written through a link: the folder is made
// private when it is new and refused when it is a link or another user's, and the file is
// refused when it is a link, not a regular file, someone else's, or has other names (a hard
// link). What was refused is said in words.

#include <QFile>
#include <QString>

#include <memory>

namespace nmt::platform {

struct PrivateFile {
    std::unique_ptr<QFile> file;  // open for writing; null when refused
    QString problem;              // why it was refused
};

// Either way every write lands at the file's end, whatever else shortened it meanwhile.
enum class PrivateFileMode { startEmpty, keepContents };

// Whether an existing folder of the user's is made private too (a folder of this application's
// own), or left as the user keeps it (the folder of a document the user chose).
enum class FolderAccess { makePrivate, asItIs };

// Opens `path` for appending, created with mode 0600 (an existing file of ours is set to it). Its
// folder is made with mode 0700 when absent (its own parents as usual).
PrivateFile openPrivateFile(const QString& path, PrivateFileMode mode,
                            FolderAccess folderAccess = FolderAccess::asItIs);

}  // namespace nmt::platform
