#pragma once

#include <QString>
#include <QStringList>

// Command-line arguments of tessaloom-extract.
namespace tsl::cli {

// Exit statuses.
enum ExitCode : int { kOk = 0, kSomeFileFailed = 1, kUsage = 2, kSuiteMissing = 3 };

struct CliOptions {
    enum class Mode { Stdin, Files, Help, Invalid };
    Mode mode = Mode::Invalid;
    bool comma = false;  // one comma-delimited line instead of one address per line
    QStringList paths;   // Mode::Files, in the order given
    QString error;       // Mode::Invalid: what is wrong
};

// args without the program name. "-" reads stdin and stands alone; "--" ends the options.
CliOptions parseArguments(const QStringList& args);

QString usageText();

}  // namespace tsl::cli
