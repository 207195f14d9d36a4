#pragma once

// The command line, read before the GUI application exists: --help and --version answer without
// a display, and anything the program does not take is refused with the usage.

#include <QString>
#include <QStringList>

#include <variant>

namespace nmt {

namespace command_line {
struct Run {};
// Print the texts, then end the process with the status.
struct Exit {
    int status = 0;
    QString standardOutput;
    QString standardError;
};
}  // namespace command_line
using CommandLineAction = std::variant<command_line::Run, command_line::Exit>;

// The exit status of a command line the program does not take.
inline constexpr int usageErrorStatus = 2;

// `arguments` begins with the program's path. Name and version are the application's
// (QCoreApplication::applicationName and applicationVersion, which may be set before the
// application object exists). Qt's own options (-platform, -display, ...) are let through for
// the application object to take.
CommandLineAction parseCommandLine(const QStringList& arguments);

}  // namespace nmt
