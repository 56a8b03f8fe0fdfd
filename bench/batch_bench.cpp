// Batches through the command-line tool against the suite's own converter to CSV (every
// sheet, warm and marked profile, calls of at most 200 files) followed by grep: 40 small,
// 400 small and 10 big workbooks, the 10 big ones each followed by 40 small ones
// (bigsmall), and a mixed set like files found on real disks (every
// format the suite writes, damaged and password-protected files among them), the two
// interleaved run after run (min/median of the wall time); processor time per file of all
// the processes each way; start to first file done; peak memory of the suites; and the
// addresses found, which must be the same (on the mixed set the converter reads some files
// differently: web pages, damaged parts, and its grep cuts addresses with letters beyond
// ASCII; the difference is shown, not failed).
//
//   bench_batch_bench [--reps=N] [--suites=N]
//                     [--sets=small40,small400,big10,bigsmall,mixed]
//                     [--mixed=DIR] [--tool=PATH]
//
// --suites sets the tool's "Suites" setting (its pool of suites, where it has one); --mixed
// names a folder made by bench/support/mixed_workbooks.py (made here when not given); --tool
// runs another build of the command-line tool (an earlier commit's, say) instead of this one's.
#include "support/BenchWorkbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Each small workbook's Data sheet is 40 rows by 5 columns, 200 cells, next to the one-cell second
// sheet that workbookXml adds.
constexpr int kSmallRows = 40;
constexpr int kSmallColumns = 5;
constexpr int kBigRows = 20000;
constexpr int kBigColumns = 10;  // 200,000 cells, a tenth of them addresses
// Most files handed to one soffice call, both when making the workbooks and when converting them
// to CSV: 400 small files take two calls (0–199 and 200–399), and bigsmall's 410 files take three.
constexpr int kConverterBatch = 200;
// Passed whole as the --convert-to argument of each CSV batch; grep then reads the .csv files the
// batches leave in the output folder.
const char* const kCsvFilter =
    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
// Extended expression for grep -ohE, which prints each match on a line of its own; a match needs a
// dot and at least one letter after the part following the @, so a bare name@host is not counted.
const char* const kAddressPattern = "[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]+";

QByteArray workbookXml(int rows, int columns, int salt) {
    const QByteArray body = tsl::bench::mixedRows(rows, columns, salt).toUtf8();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
           "<office:body><office:spreadsheet><table:table table:name=\"Data\">\n" +
           body +
           "</table:table><table:table table:name=\"Second\"><table:table-row>"
           "<table:table-cell office:value-type=\"string\"><text:p>second" +
           QByteArray::number(salt) +
           "@sheet.example</text:p></table:table-cell></table:table-row></table:table>"
           "</office:spreadsheet></office:body></office:document>\n";
}

// Peak resident memory, sampled while a command runs.
struct Memory {
    double suitesMB = 0;  // all suite processes together
    double toolMB = 0;    // the command's own process
};

// Reads one field of /proc/PID/status, such as "VmRSS:\t  51200 kB". The text after the field name
// is trimmed and its first word parsed, giving 51200 (kilobytes). Returns 0 when the process is
// gone or the field is absent, so a suite that exits between listing and reading adds nothing.
long residentKB(pid_t pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(qstrlen(field)))
                .trimmed()
                .split(' ')[0]
                .toLong();
        }
    }
    return 0;
}

// Lists each process whose /proc/PID/cmdline holds marker as a substring. The arguments in cmdline
// are separated by NUL bytes, so the marker may sit inside any one argument. Entries of /proc that
// are not numbers are skipped, and so is this bench process itself.
std::vector<pid_t> processesWith(const QByteArray& marker) {
    std::vector<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker) &&
            pid != QCoreApplication::applicationPid()) {
            found.push_back(pid);
        }
    }
    return found;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system, of every process the command waited for
    Memory memory;
};

// Processor time of all children that have ended and been waited for, including descendants they
// waited for. runMeasured reads it before and after one command, so the difference is that
// command's share once QProcess has reaped it.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs program with arguments; suites are the processes whose command line holds marker
// (marker may name the process id with %1).
Run runMeasured(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, const QString& marker,
                const QString& output = QString()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Standard output goes to the given file for the runs whose addresses are compared, and
    // otherwise to the null device; standard error is always discarded.
    process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    process.setStandardErrorFile(QProcess::nullDevice());
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForStarted(-1);
    // The tool's suites name a pipe carrying the tool's own process id, so any %1 in the marker
    // can only be filled in after the start. A converter marker (its profile path) has no %1 and
    // is used as given.
    const QByteArray mark =
        (marker.contains(QStringLiteral("%1")) ? marker.arg(process.processId()) : marker).toUtf8();
    Run run;
    // Samples every 50 ms until the process ends. The suites' resident sizes are summed at each
    // sample and the largest sum is kept: two suites at 300,000 and 200,000 kB give 500,000 / 1024
    // ≈ 488.3 MB. A suite that lives less than one interval can be missed.
    while (!process.waitForFinished(50)) {
        long suites = 0;
        for (pid_t pid : processesWith(mark)) {
            suites += residentKB(pid, "VmRSS:");
        }
        run.memory.suitesMB = std::max(run.memory.suitesMB, suites / 1024.0);
        // For the command itself, VmHWM (its own high-water mark) is read, so a peak between
        // samples is still caught, up to the last sample taken before it ends.
        run.memory.toolMB =
            std::max(run.memory.toolMB,
                     residentKB(static_cast<pid_t>(process.processId()), "VmHWM:") / 1024.0);
    }
    // Wall time runs from just before the start to the end of the wait, so process start-up is
    // included.
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    return run;
}

// Reads a file of one address per line into a set, trimming and lower-casing each line, so
// differences in case, order or repeats do not count. A missing file yields an empty set, which
// main treats as a failure.
QSet<QString> addressesIn(const QString& file) {
    QSet<QString> found;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.trimmed().isEmpty()) {
                found.insert(QString::fromUtf8(line.trimmed()).toLower());
            }
        }
    }
    return found;
}

class Bench {
public:
    // Sets up a private home inside the temporary folder. The tool's settings file there gets
    // "Suites=N" under [Tessaloom], and ours_ points HOME and the XDG config and cache folders at
    // it, so the tool's runs see this home instead of the user's. The converter uses a profile
    // folder of its own, passed through -env:UserInstallation in each call.
    Bench(int suites, const QString& tool) {
        home_ = work_.filePath(QStringLiteral("home"));
        QDir().mkpath(home_ + QStringLiteral("/.config/Brovantis"));
        QFile ini(home_ + QStringLiteral("/.config/Brovantis/Brovantis.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Tessaloom]\nSuites=" + QByteArray::number(suites) + "\n");
        ours_ = QProcessEnvironment::systemEnvironment();
        ours_.insert(QStringLiteral("HOME"), home_);
        ours_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/.config"));
        ours_.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/.cache"));
        converterProfile_ = work_.filePath(QStringLiteral("convert-profile"));
        // Without --tool, the tool is taken from the folder this bench binary runs from.
        tool_ = tool.isEmpty()
                    ? QCoreApplication::applicationDirPath() + QStringLiteral("/tessaloom-extract")
                    : tool;
    }

    // Writes each workbook as .fods under src, then has soffice convert them to .ods in the work
    // folder itself, in batches of kConverterBatch. small_ and big_ record the .ods paths the
    // conversion is expected to produce, each named after its source. Salts are k+1 for small
    // files and 1000+k for big ones, so no two files share the second sheet's address.
    void makeWorkbooks(int small, int big) {
        const QString src = work_.filePath(QStringLiteral("src"));
        QDir().mkpath(src);
        QStringList sources;
        auto write = [&](const QString& name, const QByteArray& xml) {
            QFile f(src + QLatin1Char('/') + name + QStringLiteral(".fods"));
            f.open(QIODevice::WriteOnly);
            f.write(xml);
            sources << f.fileName();
        };
        for (int k = 0; k < small; ++k) {
            write(QStringLiteral("small%1").arg(k), workbookXml(kSmallRows, kSmallColumns, k + 1));
            small_ << work_.filePath(QStringLiteral("small%1.ods").arg(k));
        }
        for (int k = 0; k < big; ++k) {
            write(QStringLiteral("big%1").arg(k), workbookXml(kBigRows, kBigColumns, 1000 + k));
            big_ << work_.filePath(QStringLiteral("big%1.ods").arg(k));
        }
        std::fprintf(stderr, "Making %d small and %d big workbooks...\n", small, big);
        for (qsizetype at = 0; at < sources.size(); at += kConverterBatch) {
            runMeasured(
                QStringLiteral("soffice"),
                QStringList{QStringLiteral("-env:UserInstallation=file://") + converterProfile_,
                            QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"), QStringLiteral("ods"),
                            QStringLiteral("--outdir"), work_.path()} +
                    sources.mid(at, kConverterBatch),
                QProcessEnvironment::systemEnvironment(), converterProfile_);
        }
        tsl::bench::markVersionSeen(converterProfile_);
    }

    // The mixed set: dir, or made here by the generator.
    void useMixed(QString dir) {
        // Without --mixed, the generator script writes the set into the work folder; its output
        // goes to standard error, so standard output holds only the results table.
        if (dir.isEmpty()) {
            dir = work_.filePath(QStringLiteral("mixed"));
            std::fprintf(stderr, "Making the mixed set...\n");
            tsl::bench::runShell(QStringLiteral("/usr/bin/python3 %1 %2 >&2")
                                     .arg(tsl::bench::quoted(QStringLiteral(
                                              TESSALOOM_BENCH_DIR "/support/mixed_workbooks.py")),
                                          tsl::bench::quoted(dir)));
        }
        const QDir folder(dir);
        // Files are taken sorted by name, so the tool and the converter get them in the same order
        // on every run.
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            mixed_ << folder.absoluteFilePath(name);
        }
    }

    // bigsmall pairs big_[k] with small_[40k … 40k+39], so 10 big and 400 small files give 10 × 41
    // = 410 files. Any other name, big10 included, gives big_. mid clips at the end of the list.
    QStringList set(const QString& name) const {
        if (name == QStringLiteral("mixed")) {
            return mixed_;
        }
        if (name == QStringLiteral("small40")) {
            return small_.mid(0, 40);
        }
        if (name == QStringLiteral("bigsmall")) {
            QStringList files;
            for (qsizetype k = 0; k < big_.size(); ++k) {
                files << big_[k] << small_.mid(40 * k, 40);
            }
            return files;
        }
        if (name == QStringLiteral("small400")) {
            return small_.mid(0, 400);
        }
        return big_;
    }

    // The tool gets the files as its arguments, and its suites are found by the marker that holds
    // the tool's process id.
    Run ours(const QStringList& files, const QString& output = QString()) {
        return runMeasured(tool_, files, ours_, QStringLiteral("tessaloom-pipe-%1-"), output);
    }

    // Converts the files to CSV in batches, then runs grep over the results, adding up the wall
    // and processor time of every step. The csv folder is removed first so that grep sees only
    // this call's files. The suite peak is the largest of any one batch, since the batches run one
    // after another; toolMB stays 0.
    Run converter(const QStringList& files, const QString& output = QString()) {
        const QString out = work_.filePath(QStringLiteral("csv"));
        QDir(out).removeRecursively();
        Run total;
        for (qsizetype at = 0; at < files.size(); at += kConverterBatch) {
            const Run part = runMeasured(
                QStringLiteral("soffice"),
                QStringList{QStringLiteral("-env:UserInstallation=file://") + converterProfile_,
                            QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"), QString::fromLatin1(kCsvFilter),
                            QStringLiteral("--outdir"), out} +
                    files.mid(at, kConverterBatch),
                QProcessEnvironment::systemEnvironment(), converterProfile_);
            total.seconds += part.seconds;
            total.cpuSeconds += part.cpuSeconds;
            total.memory.suitesMB = std::max(total.memory.suitesMB, part.memory.suitesMB);
        }
        // grep's marker is a lone control byte, and only the soffice batches feed total.memory.
        // sort -u leaves each address once in the output.
        const Run grep =
            runMeasured(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), QStringLiteral("grep -ohE '%1' '%2'/*.csv | sort -u")
                                                   .arg(QString::fromLatin1(kAddressPattern), out)},
                        QProcessEnvironment::systemEnvironment(), QStringLiteral("\x01"), output);
        total.seconds += grep.seconds;
        total.cpuSeconds += grep.cpuSeconds;
        return total;
    }

    QString output(const QString& name) const { return work_.filePath(name); }

private:
    // Declared first, so it exists before the constructor body asks for its paths, and it is
    // destroyed last, removing every workbook, output and profile made here.
    QTemporaryDir work_;
    QString home_;
    QProcessEnvironment ours_;
    QString converterProfile_;
    QString tool_;
    QStringList small_;
    QStringList big_;
    QStringList mixed_;
};

// Collects one set's runs on one side: the wall and processor time of each run, and the largest
// memory peaks over all runs.
struct Series {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    double suitesMB = 0;
    double toolMB = 0;
    void add(const Run& run) {
        seconds.push_back(run.seconds);
        cpuSeconds.push_back(run.cpuSeconds);
        suitesMB = std::max(suitesMB, run.memory.suitesMB);
        toolMB = std::max(toolMB, run.memory.toolMB);
    }
    double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    // Sorts a copy and returns the element at size/2, so for an even count it is the upper middle:
    // runs of 1, 2, 3 and 4 s give 3 s. It needs at least one run.
    static double medianOf(std::vector<double> s) {
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    double median() const { return medianOf(seconds); }
    double cpuMedian() const { return medianOf(cpuSeconds); }
};

// The value of --name=VALUE, the last one given; fallback when there is none.
QString textArgument(const QStringList& args, const QString& name,
                     const QString& fallback = QString()) {
    // Later matches overwrite earlier ones, so --reps=3 --reps=5 gives "5".
    QString value = fallback;
    for (const QString& a : args) {
        if (a.startsWith(name + QLatin1Char('='))) {
            value = a.mid(name.size() + 1);
        }
    }
    return value;
}

int argument(const QStringList& args, const QString& name, int fallback) {
    const QString value = textArgument(args, name);
    // An absent option leaves the null fallback and gives fallback. A present but empty or
    // non-numeric one gives 0: --reps= becomes 0, and main raises that to 1.
    return value.isNull() ? fallback : value.toInt();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int reps = std::max(1, argument(args, QStringLiteral("--reps"), 3));
    const int suites = std::max(1, argument(args, QStringLiteral("--suites"), 1));
    const QStringList sets =
        textArgument(args, QStringLiteral("--sets"), QStringLiteral("small40,small400,big10"))
            .split(QLatin1Char(','));
    const QString mixedDir = textArgument(args, QStringLiteral("--mixed"));
    const QString tool = textArgument(args, QStringLiteral("--tool"));
    Bench bench(suites, tool);
    if (sets.contains(QStringLiteral("mixed"))) {
        bench.useMixed(mixedDir);
    }
    const bool bigSmall = sets.contains(QStringLiteral("bigsmall"));
    // bigsmall needs 400 small and 10 big files, so it forces both counts. At least 40 small files
    // are always made, for the warm-up and "first" runs, even when small40 is not asked for.
    bench.makeWorkbooks(sets.contains(QStringLiteral("small400")) || bigSmall ? 400 : 40,
                        sets.contains(QStringLiteral("big10")) || bigSmall ? 10 : 0);

    // Both profiles warm before anything is timed.
    bench.ours(bench.set(QStringLiteral("small40")).mid(0, 1));
    bench.converter(bench.set(QStringLiteral("small40")).mid(0, 1));

    std::map<QString, Series> ours;
    std::map<QString, Series> converter;
    // Stays true only if every set other than mixed matches exactly on every run, and the mixed
    // set yields addresses on every run.
    bool identical = true;
    for (int rep = 0; rep < reps; ++rep) {
        // Start to first file done: one small workbook, a fresh suite of either kind.
        const QStringList first = bench.set(QStringLiteral("small40")).mid(0, 1);
        ours[QStringLiteral("first")].add(bench.ours(first));
        converter[QStringLiteral("first")].add(bench.converter(first));
        for (const QString& name : sets) {
            const QStringList files = bench.set(name);
            const QString ourOut = bench.output(QStringLiteral("ours-%1.txt").arg(name));
            const QString theirOut = bench.output(QStringLiteral("converter-%1.txt").arg(name));
            // Alternate which goes first, so that neither always meets a cooler cache.
            if (rep % 2 == 0) {
                ours[name].add(bench.ours(files, ourOut));
                converter[name].add(bench.converter(files, theirOut));
            } else {
                converter[name].add(bench.converter(files, theirOut));
                ours[name].add(bench.ours(files, ourOut));
            }
            const QSet<QString> a = addressesIn(ourOut);
            const QSet<QString> b = addressesIn(theirOut);
            // The mixed set is only reported, on the first run, as counts on each side and in each
            // difference; it fails only when the tool finds no address at all.
            if (name == QStringLiteral("mixed")) {
                if (rep == 0) {
                    std::fprintf(stderr,
                                 "mixed: ours %lld addresses, converter %lld; %lld only ours, "
                                 "%lld only the converter's\n",
                                 static_cast<long long>(a.size()), static_cast<long long>(b.size()),
                                 static_cast<long long>((a - b).size()),
                                 static_cast<long long>((b - a).size()));
                }
                if (a.isEmpty()) {
                    identical = false;
                }
            } else if (a != b || a.isEmpty()) {
                identical = false;
                std::fprintf(stderr, "%s: ours %lld addresses, converter %lld: NOT the same\n",
                             qPrintable(name), static_cast<long long>(a.size()),
                             static_cast<long long>(b.size()));
            } else if (rep == 0) {
                std::fprintf(stderr, "%s: %lld addresses, the same both ways\n", qPrintable(name),
                             static_cast<long long>(a.size()));
            }
        }
    }

    std::printf("Suites setting %d, %d runs each, interleaved; seconds min/median\n", suites, reps);
    std::printf("%-10s %17s %17s %8s %21s %14s %14s %10s\n", "set", "ours", "converter+grep",
                "ratio", "cpu ms/file ours/conv", "ours suites MB", "conv suite MB",
                "ours tool MB");
    // "first" is printed before the sets, which follow in the order given.
    QStringList order = {QStringLiteral("first")};
    order += sets;
    for (const QString& name : order) {
        const Series& o = ours[name];
        const Series& c = converter[name];
        // Per-file processor time divides by the set's size, with "first" counting as one file: a
        // median of 2.4 s over 400 files prints 6.0 ms/file.
        const double files =
            name == QStringLiteral("first") ? 1.0 : static_cast<double>(bench.set(name).size());
        // ratio is the tool's median over the converter's; below 1 means the tool was faster.
        std::printf("%-10s %8.2f/%-8.2f %8.2f/%-8.2f %8.2f %10.1f/%-10.1f %14.0f %14.0f %10.0f\n",
                    qPrintable(name), o.min(), o.median(), c.min(), c.median(),
                    o.median() / c.median(), 1000 * o.cpuMedian() / files,
                    1000 * c.cpuMedian() / files, o.suitesMB, c.suitesMB, o.toolMB);
    }
    std::printf("results identical on every set: %s\n", identical ? "yes" : "NO");
    // Exit status 1 when any comparison failed, so a calling script can stop on it.
    return identical ? 0 : 1;
}
