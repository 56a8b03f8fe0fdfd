#pragma once

#include <QString>
#include <QStringList>

// Command-line arguments of tessaloom-extract.
namespace tsl::cli {

// Exit statuses. A run ended by signal n exits with 128 + n.
enum ExitCode : int {
    kOk = 0,
    kSomeFileFailed = 1,
    kUsage = 2,
    kSuiteMissing = 3,
    kWriteFailed = 4,
};

enum class Format { Lines, Comma, Csv, Jsonl };

// Shard index of count: the files at positions p with (p - 1) mod count = index - 1.
struct Shard {
    int index = 1;
    int count = 1;
    bool takes(int position) const { return (position - 1) % count == index - 1; }
};

struct CliOptions {
    enum class Mode { Stdin, Files, Merge, ListFiles, Help, Version, Invalid };
    Mode mode = Mode::Invalid;
    Format format = Format::Lines;
    QStringList paths;           // Files, ListFiles: as given; Merge: the record files ("-": stdin)
    QStringList filesFrom;       // lists of paths ("-": stdin), read after paths
    bool nullSeparated = false;  // lists separated by NUL bytes
    QStringList extensions{QStringLiteral("ods")};  // of the files a folder gives
    bool stats = false;
    bool deep = false;  // links, notes, shapes, headers and footers too
    Shard shard;
    QString error;  // Mode::Invalid: what is wrong

    bool wantsPlaces() const { return format == Format::Csv || format == Format::Jsonl; }
};

// args without the program name.
CliOptions parseArguments(const QStringList& args);

// The whole --help text (also the source of the manual page).
QString helpText();
// The short reminder printed after a usage error.
QString usageHint();
QString versionText();

}  // namespace tsl::cli
