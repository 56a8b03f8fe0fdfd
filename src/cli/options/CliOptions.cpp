/*
 * Turns the argument list into CliOptions and builds the help, usage and version texts.
 * parseArguments first checks every dash argument against optionList itself, so a file named like
 * an option gets a hint. It then lets QCommandLineParser parse and settles the mode in a fixed
 * order: help, version, serve, the shared options, merge, standard input, list-files, and finally
 * files. The first failing check returns a CliOptions whose error holds the message. optionList is
 * the one table of options behind the parser, these checks and the help.
 */
#include "cli/options/CliOptions.h"

#include "filelist/SpreadsheetKinds.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace tsl::cli {

namespace {

// The long option names. The parse checks use them, and firstSet prefixes them with "--" for the
// "cannot be combined" messages.
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kFormat = QStringLiteral("format");
const QString kComma = QStringLiteral("comma");
const QString kExt = QStringLiteral("ext");
const QString kFilesFrom = QStringLiteral("files-from");
const QString kNull = QStringLiteral("null");
const QString kStats = QStringLiteral("stats");
const QString kShard = QStringLiteral("shard");
const QString kMerge = QStringLiteral("merge");
const QString kPartial = QStringLiteral("partial");
const QString kListFiles = QStringLiteral("list-files");
const QString kProgress = QStringLiteral("progress");
const QString kNoProgress = QStringLiteral("no-progress");
const QString kDeep = QStringLiteral("deep");
const QString kServe = QStringLiteral("serve");
const QString kNoService = QStringLiteral("no-service");
const QString kInternational = QStringLiteral("international");

// Options that take a value in the next argument when none is attached.
bool takesValue(const QString& name) {
    // optionList is rebuilt on each call. An option takes a value exactly when it has a value
    // name: "format" (FORMAT) gives true, "deep" gives false, and an unknown name also gives
    // false.
    for (const QCommandLineOption& o : optionList()) {
        if (o.names().contains(name)) {
            return !o.valueName().isEmpty();
        }
    }
    return false;
}

// names() holds both spellings of an option ("f" and "format"), so one lookup serves short letters
// and long names.
bool isOption(const QString& name) {
    for (const QCommandLineOption& o : optionList()) {
        if (o.names().contains(name)) {
            return true;
        }
    }
    return false;
}

// An argument that starts with "-" but names no option: most often a file whose name starts
// with a dash. Empty when every option argument is known. Mirrors the parser's reading of
// compacted short options ("-0f csv") and of values given in the next argument.
QString unknownOption(const QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Every argument after "--" is a path, so the scan stops there.
        if (a == QLatin1String("--")) {
            break;
        }
        // A lone "-" and anything without a leading dash are positional and not checked.
        if (a.size() < 2 || !a.startsWith(QLatin1Char('-'))) {
            continue;
        }
        if (a.startsWith(QLatin1String("--"))) {
            // Only the part before "=" is checked: "--format=csv" is looked up as "format", and
            // its value is left to the parser.
            const QString name = a.mid(2).section(QLatin1Char('='), 0, 0);
            if (!isOption(name)) {
                return a;
            }
            // Without "=", the next argument is that option's value and is skipped, even when it
            // starts with a dash. For example, in "--format -x" the "-x" is not checked here.
            if (!a.contains(QLatin1Char('=')) && takesValue(name)) {
                ++i;
            }
            continue;
        }
        // Short letters are checked one by one. "-0f csv" checks "0", then "f"; f takes a value
        // and is the last letter, so "csv" is skipped. In "-fcsv" the rest, "csv", is f's value,
        // and the loop breaks without checking it.
        for (qsizetype k = 1; k < a.size(); ++k) {
            const QString letter = a.mid(k, 1);
            if (!isOption(letter)) {
                return a;
            }
            if (takesValue(letter)) {
                // The rest is the value, or the next argument is.
                if (k == a.size() - 1) {
                    ++i;
                }
                break;
            }
        }
    }
    return QString();
}

// "--formt" and "--formt=csv" both give "unknown option '--formt'". "--a.ods", "--x/y" and
// "-report.ods" (whose "r" is no option) get the hint about "--" and "./" instead.
QString unknownOptionError(const QString& arg) {
    // A long option named wrong is a typo; anything else may well be a file's name.
    if (arg.startsWith(QLatin1String("--")) && !arg.contains(QLatin1Char('.')) &&
        !arg.contains(QLatin1Char('/'))) {
        return QStringLiteral("unknown option '%1'").arg(arg.section(QLatin1Char('='), 0, 0));
    }
    return QStringLiteral("unknown option '%1' (for a file of that name, use -- %1 or ./%1)")
        .arg(arg);
}

void defineOptions(QCommandLineParser& p) {
    // Single-dash words are read as runs of short options ("-0f" is -0 then -f), the same reading
    // unknownOption applies.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    p.addOptions(optionList());
    p.addPositionalArgument(
        QStringLiteral("PATH"),
        QStringLiteral("A spreadsheet file, or a folder whose files with the --ext extensions "
                       "are read (all folders below it included). A lone - scans standard "
                       "input (UTF-8) as one cell text instead."),
        QStringLiteral("[PATH...]"));
}

// The usage forms that open the help and take the place of the parser's own usage line.
const char* const kUsageLines =
    "Usage: tessaloom-extract [OPTION...] PATH...\n"
    "  or:  tessaloom-extract [OPTION...] --files-from LIST [PATH...]\n"
    "  or:  tessaloom-extract [--format lines|comma] -\n"
    "  or:  tessaloom-extract [--format FORMAT] [--partial] --merge FILE...\n"
    "  or:  tessaloom-extract --serve\n";

const char* const kDescription =
    "Prints the e-mail addresses found in the cells of every sheet of the spreadsheet files,\n"
    "each once (letter case aside, as first met), in the order of the files, sheets, rows\n"
    "and columns. The files are read by LibreOffice, started privately and hidden.\n";

// Its one placeholder, %1, is filled by moreHelpText with the wrapped list of spreadsheet
// extensions.
const char* const kMoreHelp =
    "\n"
    "Formats:\n"
    "  lines   one address per line\n"
    "  comma   all addresses on one line, joined by \",\"\n"
    "  csv     a header line, then one record per address (RFC 4180: quoted where\n"
    "          needed, CRLF line ends)\n"
    "  jsonl   one JSON object per line\n"
    "Every format gives the same addresses in the same order. Each address is printed\n"
    "as soon as it is found.\n"
    "\n"
    "Fields of csv and jsonl, telling where the address was first found (numbers count\n"
    "from 1):\n"
    "  address     the address, in the letter case first met\n"
    "  file        position of the file in the whole list of files\n"
    "  path        the file's path as given or as found in a folder\n"
    "  sheet       position of the sheet in the workbook\n"
    "  sheet_name  the sheet's name\n"
    "  cell        the cell in A1 notation (columns past Z are AA, AB, ...)\n"
    "  row         row number\n"
    "  column      column number (A is 1)\n"
    "  where       cell, link, note, shape, header or footer: what held it (--deep);\n"
    "              cell, row and column are those of the link's or note's cell and of\n"
    "              the cell a shape is anchored to, empty where there is none\n"
    "\n"
    "With --deep, each cell's text is followed by its links and its note, and a sheet's\n"
    "cells by its shapes, then its header and footer.\n"
    "\n"
    "Folders:\n"
    "  A folder is walked to every depth, as the window's folder scan walks it: folders on\n"
    "  kernel pseudo file systems (/proc, /sys, ...) are not walked into, a folder reached\n"
    "  again through a link is walked once, only regular files are taken, and names that\n"
    "  start with \"~\" or are hidden (\".name\") and writable are left out. The order is\n"
    "  fixed, the same on every machine: the folder's own files first, then those of the\n"
    "  folders one level down, and so on; within a folder by name, byte by byte (as\n"
    "  LC_ALL=C ls sorts), and the folders of a level in that order too. A folder that\n"
    "  cannot be entered is named on standard error (\"PATH: Permission denied\") and makes\n"
    "  the exit status 1; the others are read.\n"
    "  Without --ext, a folder gives the files of every kind LibreOffice opens as a\n"
    "  spreadsheet:\n"
    "  %1.\n"
    "\n"
    "Progress:\n"
    "  With standard error on a terminal, a line shows files done, addresses found and,\n"
    "  after a few files, the time left. It is drawn only where it cannot mix with the\n"
    "  results: not when standard output goes to a pipe (whose reader may write to the same\n"
    "  terminal), and erased before each result written to that terminal (left out there\n"
    "  with --comma, whose one unfinished line it would wipe). --progress and --no-progress\n"
    "  decide instead.\n"
    "\n"
    "Shards:\n"
    "  With --shard and --format jsonl, the output starts with a record naming the shard\n"
    "  (\"shard\": \"K/N\"), the number of files in the whole list (\"files\"), a digest\n"
    "  of the list (\"list\") and how it was made: the version and the options that change\n"
    "  what is found (\"version\", \"deep\", \"international\", and \"kinds\", what a folder\n"
    "  gives). It ends, only when the shard read all of its files, with a record of the same\n"
    "  shard with \"complete\": true, its counts and its failed files. Neither has an\n"
    "  \"address\" key: jq 'select(.address)' or grep '\"address\"' keeps the addresses\n"
    "  only. --merge takes the shards' outputs only when every shard 1..N is there once, of\n"
    "  the same list, made the same way and complete, and every input is a shard's output\n"
    "  (else exit status 5, each problem named, then \"shards to run again: 2,5-7\"), and\n"
    "  reports the files the shards could not read as one run reports them. It reads its\n"
    "  inputs twice (standard input is kept in a temporary file meanwhile): first to check\n"
    "  the set, then side by side in the order of the files; its memory is that of the\n"
    "  distinct addresses printed.\n"
    "\n"
    "Service:\n"
    "  tessaloom-extract --serve keeps LibreOffice running for this user's runs, so that a\n"
    "  run over one small file costs little more than starting the program. It listens on\n"
    "  $XDG_RUNTIME_DIR/tessaloom/extract.sock (without XDG_RUNTIME_DIR, in the cache\n"
    "  folder), serves only its own user, and ends once unused for ServiceIdleSeconds, or on\n"
    "  a signal. A run uses it when it is there, of the same build and settings, and prints\n"
    "  exactly what it prints alone; each file is opened by the run and handed over, so the\n"
    "  service reads only what the run may read. A service that is another build, cannot\n"
    "  be reached or ends during the run is said so in one line, and the run reads (the\n"
    "  rest) alone. --no-service always reads alone.\n";

// Read by exitStatusHelp for the help and handed out by exitStatusTable. The order here is the
// order printed.
const ExitStatusInfo kExitStatuses[] = {
    {"0", "every file was read"},
    {"1",
     "some file or folder could not be read (by the run, or by a shard that --merge puts "
     "together), or there was none to read; "
     "each is reported on standard error and the others are read"},
    {"2",
     "wrong usage, a --files-from list cannot be read, or --serve cannot listen (another "
     "service listens there already)"},
    {"3",
     "LibreOffice cannot be started, or the system refuses the run a process, a thread, "
     "open files or memory (ulimit -u, -n, -v): one message says which, with this "
     "session's limits"},
    {"4", "standard output cannot be written (disk full, closed when we started)"},
    {"5",
     "--merge: the inputs are not one whole set of shards: a shard is missing, given twice, "
     "cut short (it lacks its last record), cut from another list or made otherwise "
     "(another version, --deep, --international or --ext), or an input is not a shard's "
     "output (cannot be read, empty, a line that is no record); each is named on standard "
     "error with the shards to run again, and nothing is printed unless --partial is given"},
    {"141",
     "standard output's reader went away (| head): the run ends at once, without a "
     "message, with the status a shell shows for a filter that SIGPIPE ended"},
    {"128+N",
     "ended by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP); LibreOffice is ended and "
     "what was printed is complete"},
};

// "  0      text that wraps\n         on to the next line\n"
QString exitStatusHelp() {
    // The meaning starts at column 9: two spaces plus the status padded to 7. No line may grow
    // past 88 characters.
    constexpr int kIndent = 9;
    constexpr int kWidth = 88;
    QString text = QStringLiteral("\nExit status:\n");
    for (const ExitStatusInfo& e : kExitStatuses) {
        // A negative field width pads on the right, so "0" becomes "  0      " and "128+N" becomes
        // "  128+N  ", both 9 long.
        QString line = QStringLiteral("  %1").arg(QString::fromLatin1(e.status), -(kIndent - 2));
        qsizetype lineStart = 0;
        for (const QString& word : QString::fromUtf8(e.meaning).split(QLatin1Char(' '))) {
            // A word moves to a new line, indented 9, when it would push the current line past 88
            // with its space, but only once that line holds text past the indent. So the first
            // word follows the padded status with no space, and a word longer than the width stays
            // where it is. For example, a line of 85 with a word of 5 gives 85 + 5 + 1 = 91, which
            // breaks.
            if (line.size() - lineStart + word.size() + 1 > kWidth &&
                line.size() - lineStart > kIndent) {
                line += QLatin1Char('\n');
                lineStart = line.size();
                line += QString(kIndent, QLatin1Char(' '));
            } else if (line.size() - lineStart > kIndent) {
                line += QLatin1Char(' ');
            }
            line += word;
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}

bool parseShard(const QString& text, Shard& shard) {
    // Each number has at most nine digits, so toInt cannot overflow. Signs, blanks and other text
    // do not match.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{1,9})/(\d{1,9})$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) {
        return false;
    }
    shard.index = m.captured(1).toInt();
    shard.count = m.captured(2).toInt();
    // "3/10" is accepted. "0/4", "5/4" and "1/0" match the pattern but fail this range check.
    return shard.count >= 1 && shard.index >= 1 && shard.index <= shard.count;
}

// The order of this table is the order formatNames lists.
const std::pair<const char*, Format> kFormatNames[] = {
    {"lines", Format::Lines},
    {"comma", Format::Comma},
    {"csv", Format::Csv},
    {"jsonl", Format::Jsonl},
};

bool parseFormat(const QString& text, Format& format) {
    for (const auto& [name, value] : kFormatNames) {
        // The match is exact and case-sensitive, so "CSV" is rejected.
        if (text == QLatin1String(name)) {
            format = value;
            return true;
        }
    }
    return false;
}

// The parser's own sentences ("Missing value after '-f'.") in the form of the others: small
// letter first, no full stop.
QString asUsageError(QString text) {
    // "Missing value after '-f'." becomes "missing value after '-f'": trimmed, full stop dropped,
    // first letter lowered.
    text = text.trimmed();
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
    }
    return text;
}

CliOptions invalid(const QString& error) {
    // Everything but error keeps its default.
    CliOptions o;
    o.error = error;
    return o;
}

// The first of options that is set, as the user would write it; empty when none is.
QString firstSet(const QCommandLineParser& p, const QStringList& options) {
    // The order of options decides which one is named when several are set. The long name is named
    // even when the short form was used, so -0 is reported as "--null".
    for (const QString& name : options) {
        if (p.isSet(name)) {
            return QStringLiteral("--") + name;
        }
    }
    return QString();
}

}  // namespace

CliOptions parseArguments(const QStringList& args) {
    // This runs before the parser, so that an argument naming no option gets unknownOptionError's
    // message rather than the parser's error text.
    const QString unknown = unknownOption(args);
    if (!unknown.isEmpty()) {
        return invalid(unknownOptionError(unknown));
    }
    QCommandLineParser p;
    defineOptions(p);
    // The parser expects the program name first, so one is put in front; args holds only the
    // arguments.
    if (!p.parse(QStringList{QStringLiteral("tessaloom-extract")} + args)) {
        return invalid(asUsageError(p.errorText()));
    }
    CliOptions o;
    // Help and version win over all else, and nothing after is checked. For example, "-h -f nope"
    // gives Help without the format ever being validated.
    if (p.isSet(kHelp)) {
        o.mode = CliOptions::Mode::Help;
        return o;
    }
    if (p.isSet(kVersion)) {
        o.mode = CliOptions::Mode::Version;
        return o;
    }
    if (p.isSet(kServe)) {
        // --serve must be the only argument of all. "--serve --" and "--serve --serve" are refused
        // too.
        if (args.size() != 1) {
            return invalid(QStringLiteral("--serve takes no other options or paths"));
        }
        o.mode = CliOptions::Mode::Serve;
        return o;
    }
    o.useService = !p.isSet(kNoService);

    // values() returns one entry per occurrence, so "-f csv -f csv" is refused even though both
    // agree.
    const QStringList formats = p.values(kFormat);
    if (formats.size() > 1) {
        return invalid(QStringLiteral("--format given more than once"));
    }
    if (!formats.isEmpty() && !parseFormat(formats.front(), o.format)) {
        return invalid(QStringLiteral("unknown format '%1' (lines, comma, csv or jsonl)")
                           .arg(formats.front()));
    }
    // --comma alone sets Comma. Alongside --format it is accepted only when that format is comma,
    // so "--comma -f lines" is refused.
    if (p.isSet(kComma)) {
        if (!formats.isEmpty() && o.format != Format::Comma) {
            return invalid(
                QStringLiteral("--comma cannot be combined with --format %1").arg(formats.front()));
        }
        o.format = Format::Comma;
    }
    o.extensions = spreadsheetExtensions();
    if (p.isSet(kExt)) {
        // --ext replaces the default kinds rather than adding to them. "--ext .ods --ext csv"
        // gives {ods, csv}. Only one leading dot goes, so "..ods" becomes ".ods", and "--ext ."
        // becomes empty and is refused.
        o.extensions = p.values(kExt);
        for (QString& ext : o.extensions) {
            // "--ext .ods" means what "--ext ods" means.
            if (ext.startsWith(QLatin1Char('.'))) {
                ext.remove(0, 1);
            }
            if (ext.isEmpty()) {
                return invalid(QStringLiteral("empty extension"));
            }
        }
    }
    o.filesFrom = p.values(kFilesFrom);
    // Several --files-from lists are allowed, but "-" may appear only once among them.
    if (o.filesFrom.count(QStringLiteral("-")) > 1) {
        return invalid(QStringLiteral("standard input can be read only once"));
    }
    if (o.filesFrom.contains(QString())) {
        return invalid(QStringLiteral("empty list name"));
    }
    o.nullSeparated = p.isSet(kNull);
    o.stats = p.isSet(kStats);
    if (p.isSet(kProgress) && p.isSet(kNoProgress)) {
        return invalid(QStringLiteral("--progress cannot be combined with --no-progress"));
    }
    if (p.isSet(kProgress)) {
        o.progress = ProgressMode::Always;
    } else if (p.isSet(kNoProgress)) {
        o.progress = ProgressMode::Never;
    }
    o.deep = p.isSet(kDeep);
    o.international = p.isSet(kInternational);
    if (p.isSet(kShard)) {
        const QStringList shards = p.values(kShard);
        // A second --shard is refused like a malformed one. The message joins every value given:
        // "--shard 1/2 --shard 2/2" reports '1/2 2/2'.
        if (shards.size() > 1 || !parseShard(shards.front(), o.shard)) {
            return invalid(QStringLiteral("--shard wants K/N with 1 <= K <= N, not '%1'")
                               .arg(shards.join(QLatin1Char(' '))));
        }
        o.shardGiven = true;
    }
    o.partial = p.isSet(kPartial);
    if (o.partial && !p.isSet(kMerge)) {
        return invalid(QStringLiteral("--partial needs --merge"));
    }
    o.paths = p.positionalArguments();
    // Emptiness is checked here only for the positional paths; list names are checked above and
    // extensions earlier.
    if (o.paths.contains(QString())) {
        return invalid(QStringLiteral("empty file name"));
    }

    // Merge is settled before "-" is looked at, so a "-" among the merge inputs means standard
    // input for the merge. --format, --comma and --partial stay allowed because they are not in
    // the refused list.
    if (p.isSet(kMerge)) {
        const QString other =
            firstSet(p, {kListFiles, kFilesFrom, kExt, kNull, kShard, kStats, kProgress,
                         kNoProgress, kDeep, kInternational, kNoService});
        if (!other.isEmpty()) {
            return invalid(other + QStringLiteral(" cannot be combined with --merge"));
        }
        if (o.paths.isEmpty()) {
            return invalid(
                QStringLiteral("--merge needs the files to merge (- for standard "
                               "input)"));
        }
        if (o.paths.count(QStringLiteral("-")) > 1) {
            return invalid(QStringLiteral("standard input can be read only once"));
        }
        o.mode = CliOptions::Mode::Merge;
        return o;
    }

    // Standard input mode needs "-" as the only path and no --files-from. --international,
    // --format and --comma are not refused here.
    if (o.paths.contains(QStringLiteral("-"))) {
        if (o.paths.size() > 1 || !o.filesFrom.isEmpty()) {
            return invalid(QStringLiteral("\"-\" cannot be combined with file names"));
        }
        const QString other = firstSet(p, {kListFiles, kExt, kNull, kShard, kStats, kProgress,
                                           kNoProgress, kDeep, kNoService});
        if (!other.isEmpty()) {
            return invalid(other + QStringLiteral(" cannot be combined with \"-\""));
        }
        // The message asks for lines or comma, so formats for which wantsPlaces holds are turned
        // away: standard input has no sheet or cell to report.
        if (o.wantsPlaces()) {
            return invalid(
                QStringLiteral("standard input has no sheets or cells: use --format "
                               "lines or comma with \"-\""));
        }
        o.mode = CliOptions::Mode::Stdin;
        return o;
    }

    // An empty --files-from list would still pass this check; only giving neither paths nor lists
    // is refused.
    if (o.paths.isEmpty() && o.filesFrom.isEmpty()) {
        return invalid(QStringLiteral("no input given"));
    }
    // --null only changes how lists are separated, so it needs a list to read (--files-from) or to
    // print (--list-files).
    if (o.nullSeparated && o.filesFrom.isEmpty() && !p.isSet(kListFiles)) {
        return invalid(QStringLiteral("--null needs --files-from or --list-files"));
    }
    if (p.isSet(kListFiles)) {
        // Output-format and progress options are refused with --list-files. --ext, --shard,
        // --deep, --international and --null stay allowed, since they change which files are
        // listed or how the list is separated.
        const QString other =
            firstSet(p, {kFormat, kComma, kStats, kProgress, kNoProgress, kNoService});
        if (!other.isEmpty()) {
            return invalid(other + QStringLiteral(" cannot be combined with --list-files"));
        }
        o.mode = CliOptions::Mode::ListFiles;
        return o;
    }
    // The ordinary run over paths and lists, reached only after every other mode has been ruled
    // out.
    o.mode = CliOptions::Mode::Files;
    return o;
}

QList<QCommandLineOption> optionList() {
    // Each entry is its names, a description and, for options that take a value, a value name.
    // takesValue relies on that value name. The short aliases are f, 0, h and V.
    return {
        {{QStringLiteral("f"), kFormat},
         QStringLiteral("Output format: lines (the default), comma, csv or jsonl."),
         QStringLiteral("FORMAT")},
        {kComma, QStringLiteral("Same as --format comma.")},
        {kExt,
         QStringLiteral("Extension of the files taken from a folder, with or without its dot "
                        "(repeat for more; * for every file). Without it, every spreadsheet "
                        "kind (see Folders)."),
         QStringLiteral("EXT")},
        {kFilesFrom,
         QStringLiteral("Read paths from LIST, one per line (- for standard input); "
                        "they follow the PATH arguments."),
         QStringLiteral("LIST")},
        {{QStringLiteral("0"), kNull},
         QStringLiteral("Lists (--files-from, --list-files) are separated by NUL bytes instead "
                        "of line feeds.")},
        {kDeep, QStringLiteral("Also search links (mailto: targets and other link targets), notes, "
                               "shapes, text boxes, form controls, and the sheets' headers and "
                               "footers.")},
        {kInternational,
         QStringLiteral("Also find addresses with letters beyond ASCII: UTF-8 local parts and "
                        "internationalised domain names (checked with libidn2), printed as "
                        "found and compared by Unicode case folding.")},
        {kStats,
         QStringLiteral("Print a summary of each file and a total line on standard error (and "
                        "how many international addresses were passed over without "
                        "--international).")},
        {kProgress,
         QStringLiteral("Draw the progress line on standard error even where it is not by "
                        "default (see Progress).")},
        {kNoProgress, QStringLiteral("Never draw the progress line.")},
        {kShard,
         QStringLiteral("Read only the files at positions p of the whole list with "
                        "(p - 1) mod N = K - 1 (K from 1 to N); positions stay those of the "
                        "whole list."),
         QStringLiteral("K/N")},
        {kMerge,
         QStringLiteral("Read jsonl outputs of shards (FILE..., - for standard input) and print "
                        "what one run over the whole list prints; only when every shard is "
                        "there once, complete and of the same list (see Shards).")},
        {kPartial,
         QStringLiteral("With --merge: print what the shards at hand give even when the set is "
                        "incomplete (the exit status still says so).")},
        {kListFiles,
         QStringLiteral("Print the list of files that would be read (with --shard, the shard's "
                        "part) and exit.")},
        {kServe,
         QStringLiteral("Serve this user's runs from LibreOffice kept running, until unused for "
                        "ServiceIdleSeconds (see Service).")},
        {kNoService,
         QStringLiteral("Read with LibreOffice started for this run, even where a service "
                        "listens.")},
        {{QStringLiteral("h"), kHelp}, QStringLiteral("Print this help and exit.")},
        {{QStringLiteral("V"), kVersion}, QStringLiteral("Print the version and exit.")},
    };
}

QStringList formatNames() {
    QStringList names;
    for (const auto& entry : kFormatNames) {
        names.append(QString::fromLatin1(entry.first));
    }
    return names;
}

// A view of the static table, valid for the whole run; nothing is copied.
std::span<const ExitStatusInfo> exitStatusTable() {
    return kExitStatuses;
}

QString usageLines() {
    return QString::fromLatin1(kUsageLines);
}

QString descriptionText() {
    return QString::fromLatin1(kDescription);
}

QString moreHelpText() {
    // The list of kinds, wrapped as the rest of the text is.
    QString kinds;
    // lineLength starts at 2 for the two-space indent of the "%1" line in kMoreHelp. Each wrapped
    // line restarts with "\n  " and a length of 2.
    qsizetype lineLength = 2;
    const QStringList extensions = spreadsheetExtensions();
    for (qsizetype i = 0; i < extensions.size(); ++i) {
        // Every extension but the last carries its comma, so the comma counts toward the width and
        // never starts a line.
        const QString word = extensions.at(i) + (i + 1 < extensions.size() ? "," : "");
        // A word that would push the line past 80, counting its space, starts a new line. The
        // first word never wraps. For example, at length 78, "xlsx," (5) gives 78 + 1 + 5 = 84,
        // which breaks.
        if (!kinds.isEmpty() && lineLength + 1 + word.size() > 80) {
            kinds += QStringLiteral("\n  ");
            lineLength = 2;
        } else if (!kinds.isEmpty()) {
            kinds += QLatin1Char(' ');
            ++lineLength;
        }
        kinds += word;
        lineLength += word.size();
    }
    return QString::fromLatin1(kMoreHelp).arg(kinds);
}

QString helpText() {
    QCommandLineParser p;
    defineOptions(p);
    // The parser's own text starts with a usage line naming the program as it was started;
    // ours names it plainly, with every form.
    QString generated = p.helpText();
    // Only the text from "Options:" on is kept. If the parser's text lacks that heading, all of it
    // is kept.
    const qsizetype options = generated.indexOf(QStringLiteral("Options:"));
    generated = generated.mid(options < 0 ? 0 : options);
    // Usage forms, description, the parser's option list, then the
    // formats/folders/progress/shards/service text and the exit statuses, each part separated by a
    // line break.
    return usageLines() + QLatin1Char('\n') + descriptionText() + QLatin1Char('\n') + generated +
           moreHelpText() + exitStatusHelp();
}

QString usageHint() {
    return QStringLiteral("Try 'tessaloom-extract --help' for more information.\n");
}

QString versionText() {
    // The text ends with a line break; serviceIdentity trims it off before using it.
    return QStringLiteral("tessaloom-extract %1\n").arg(toolVersion());
}

QString toolVersion() {
    // The version string is fixed at compile time by the TESSALOOM_VERSION macro.
    return QStringLiteral(TESSALOOM_VERSION);
}

}  // namespace tsl::cli
