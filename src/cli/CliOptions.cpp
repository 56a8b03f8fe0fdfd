/*
 * Turns the argument list into CliOptions in one pass and builds the usage text. Options are
 * recognised only until "--"; after it every argument is a path, even "-" or one starting with
 * '-'. --help returns at once, so arguments after it are not checked.
 */
#include "cli/CliOptions.h"

namespace tsl::cli {

CliOptions parseArguments(const QStringList& args) {
    CliOptions o;
    bool optionsEnded = false;
    bool stdinAsked = false;
    for (const QString& a : args) {
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            o.mode = CliOptions::Mode::Help;
            return o;
        } else if (!optionsEnded && a == QLatin1String("--comma")) {
            o.comma = true;
        } else if (!optionsEnded && a == QLatin1String("-")) {
            stdinAsked = true;
        } else if (!optionsEnded && a.startsWith(QLatin1Char('-'))) {
            o.error = QStringLiteral("unknown option: ") + a;
            return o;
        } else if (a.isEmpty()) {
            o.error = QStringLiteral("empty file name");
            return o;
        } else {
            o.paths.append(a);
        }
    }
    // The mode is chosen after the loop: "-" with any path is an error, "-" alone is Stdin, paths
    // alone are Files, and nothing at all is an error. For example, "a.ods -- -x" gives Files with
    // paths a.ods and -x.
    if (stdinAsked && !o.paths.isEmpty()) {
        o.error = QStringLiteral("\"-\" cannot be combined with file names");
    } else if (stdinAsked) {
        o.mode = CliOptions::Mode::Stdin;
    } else if (!o.paths.isEmpty()) {
        o.mode = CliOptions::Mode::Files;
    } else {
        o.error = QStringLiteral("no input given");
    }
    return o;
}

QString usageText() {
    return QStringLiteral(
        "Usage: tessaloom-extract [--comma] PATH...\n"
        "       tessaloom-extract [--comma] -\n"
        "Prints the e-mail addresses found in the spreadsheet files, in order, each once,\n"
        "one per line (or one comma-delimited line with --comma). With \"-\", scans the\n"
        "UTF-8 text read from standard input instead.\n"
        "Exit status: 0 all read, 1 some file failed, 2 wrong usage, 3 office suite missing.\n");
}

}  // namespace tsl::cli
