#pragma once

#include "results/RecordWriter.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <span>

// Command-line arguments of tessaloom-extract.
namespace tsl::cli {

// Exit statuses. A run ended by signal n exits with 128 + n.
enum ExitCode : int {
    kOk = 0,
    kSomeFileFailed = 1,
    kUsage = 2,
    kSuiteMissing = 3,
    // The system refused the run a thread, a process or a descriptor (ulimit -u, -n, -v):
    // told as LibreOffice that cannot be started, which is what it comes to.
    kOutOfResources = 3,
    kWriteFailed = 4,
    // --merge: the inputs are not one whole set of shards made one way.
    kMergeIncomplete = 5,
    // Standard output's reader went away (| head): what a shell shows for a filter that
    // SIGPIPE ended, so that pipelines and `set -o pipefail` treat us like any other filter.
    kBrokenPipe = 128 + 13,
};

// One exit status as the help text and the manual page tell it.
struct ExitStatusInfo {
    const char* status;  // "0", "128+N"
    const char* meaning;
};
std::span<const ExitStatusInfo> exitStatusTable();

// When the progress line is drawn.
enum class ProgressMode { Auto, Always, Never };

using Format = RecordFormat;

// Shard index of count: the files at positions p with (p - 1) mod count = index - 1.
struct Shard {
    int index = 1;
    int count = 1;
    bool takes(int position) const { return (position - 1) % count == index - 1; }
};

struct CliOptions {
    enum class Mode { Stdin, Files, Merge, ListFiles, Serve, Help, Version, Invalid };
    Mode mode = Mode::Invalid;
    Format format = Format::Lines;
    QStringList paths;           // Files, ListFiles: as given; Merge: the record files ("-": stdin)
    QStringList filesFrom;       // lists of paths ("-": stdin), read after paths
    bool nullSeparated = false;  // lists separated by NUL bytes
    QStringList extensions;      // of the files a folder gives; by default every spreadsheet kind
    bool stats = false;
    ProgressMode progress = ProgressMode::Auto;
    bool deep = false;  // links, notes, shapes, headers and footers too
    // Also addresses with letters beyond ASCII, compared by Unicode case folding.
    bool international = false;
    Shard shard;
    bool shardGiven = false;  // --shard, even 1/1: a jsonl output carries the shard records
    bool partial = false;     // --merge prints what it can of an incomplete set
    bool useService = true;   // files go through this user's service where one listens
    QString error;            // Mode::Invalid: what is wrong

    bool wantsPlaces() const { return format == Format::Csv || format == Format::Jsonl; }
};

// args without the program name.
CliOptions parseArguments(const QStringList& args);

// Every option the tool takes, as --help, the manual page and the completions show them.
QList<QCommandLineOption> optionList();
// The usage lines ("Usage: ...", "  or: ...") and the one-paragraph description.
QString usageLines();
QString descriptionText();
// The help's sections after the options (formats, fields, folders), without exit statuses.
QString moreHelpText();

// The names --format takes.
QStringList formatNames();

// The whole --help text (also the source of the manual page).
QString helpText();
// The one line printed after a usage error.
QString usageHint();
QString versionText();
// The version alone ("0.1"), as shard records name it.
QString toolVersion();

}  // namespace tsl::cli
