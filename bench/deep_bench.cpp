// What --deep costs: the command-line tool with and without it, run after run interleaved,
// on one big workbook (200,000 cells), 40 small ones, and 20 with links, notes, text boxes,
// a header and a footer; and the default against an earlier build of the tool where one is
// given, so that the default path is seen to cost what it did. Min and median wall time.
//
//   bench_deep_bench [--reps=N] [--baseline=PATH/tessaloom-extract]
#include "support/BenchWorkbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using tsl::bench::cellXml;
using tsl::bench::mixedRows;

// Document head shared by both kinds of workbook; it also declares the style, drawing, svg, dc and
// xlink namespaces that deepWorkbook's links, notes, shapes and page styles need.
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">";

// One sheet "Data" of mixedRows, with no notes, links, shapes or page styles of its own.
QByteArray plainWorkbook(int rows, int columns, int salt) {
    return QByteArray(kHead) +
           "<office:body><office:spreadsheet><table:table table:name=\"Data\">\n" +
           mixedRows(rows, columns, salt).toUtf8() +
           "</table:table></office:spreadsheet></office:body></office:document>\n";
}

// A contact sheet as web tools export them: every tenth row's name links to a mailto:, every
// twentieth carries a note; text boxes on the sheet; a header and a footer.
QByteArray deepWorkbook(int rows, int salt) {
    QString body;
    for (int r = 0; r < rows; ++r) {
        body += QStringLiteral("<table:table-row>");
        for (int c = 0; c < 5; ++c) {
            // n numbers the cells row by row and is unique within a workbook; together with the
            // salt, every address differs across the 20 workbooks.
            const int n = r * 5 + c;
            // Per 500 rows there are 50 links in column 0 (rows 0, 10, 20 …), 25 notes in column 1
            // (rows 0, 20, 40 …) and 50 plain addresses in column 2 (rows 3, 13, 23 …). Row 10's
            // column 1 is plain text, since 10 % 20 is not 0.
            if (c == 0 && r % 10 == 0) {
                body += QStringLiteral(
                            "<table:table-cell office:value-type=\"string\"><text:p><text:a "
                            "xlink:href=\"mailto:link%1.%2@deep.example?subject=Hi\">Person "
                            "%1</text:a></text:p></table:table-cell>")
                            .arg(n)
                            .arg(salt);
            } else if (c == 1 && r % 20 == 0) {
                // The address is only in the note's text; the cell itself shows "see note".
                body += QStringLiteral(
                            "<table:table-cell office:value-type=\"string\"><office:annotation>"
                            "<dc:creator>x</dc:creator><text:p>ask note%1.%2@deep.example"
                            "</text:p></office:annotation><text:p>see note</text:p>"
                            "</table:table-cell>")
                            .arg(n)
                            .arg(salt);
            } else if (c == 2 && r % 10 == 3) {
                body += cellXml(QStringLiteral("Contact user%1.%2@cells.example").arg(n).arg(salt));
            } else {
                body += cellXml(QStringLiteral("word%1 more words here").arg(n));
            }
        }
        body += QStringLiteral("</table:table-row>\n");
    }
    QString shapes = QStringLiteral("<table:shapes>");
    // Five text boxes, placed 4 cm apart along the top of the sheet, each holding its own address.
    for (int k = 0; k < 5; ++k) {
        shapes += QStringLiteral(
                      "<draw:frame svg:x=\"%1cm\" svg:y=\"1cm\" svg:width=\"3cm\" "
                      "svg:height=\"1cm\"><draw:text-box><text:p>box%1.%2@deep.example"
                      "</text:p></draw:text-box></draw:frame>")
                      .arg(k * 4)
                      .arg(salt);
    }
    shapes += QStringLiteral("</table:shapes>");
    // The table's style ta1 names master page Default, whose header and footer each hold an
    // address, so those addresses are tied to the sheet only through its style.
    return QByteArray(kHead) +
           "<office:automatic-styles><style:page-layout style:name=\"pm1\"/>"
           "<style:style style:name=\"ta1\" style:family=\"table\" "
           "style:master-page-name=\"Default\"/></office:automatic-styles>"
           "<office:master-styles><style:master-page style:name=\"Default\" "
           "style:page-layout-name=\"pm1\"><style:header><style:region-left><text:p>By head" +
           QByteArray::number(salt) +
           "@deep.example</text:p></style:region-left></style:header><style:footer>"
           "<style:region-center><text:p>foot" +
           QByteArray::number(salt) +
           "@deep.example</text:p></style:region-center></style:footer></style:master-page>"
           "</office:master-styles><office:body><office:spreadsheet><table:table "
           "table:name=\"Contacts\" table:style-name=\"ta1\">" +
           shapes.toUtf8() + body.toUtf8() +
           "</table:table></office:spreadsheet></office:body></office:document>\n";
}

// Wall times of one variant on one set; lines is the output line count of the last run.
struct Series {
    std::vector<double> seconds;
    qsizetype lines = 0;
    double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

// Value after the first '=' of the first matching argument, with any later '=' kept; empty when
// the option is absent.
QString option(const QStringList& args, const QString& name) {
    for (const QString& a : args) {
        if (a.startsWith(name + QLatin1Char('='))) {
            return a.section(QLatin1Char('='), 1);
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // An absent or non-numeric --reps gives 0, which is raised to 1, so without the option each
    // variant runs once per set.
    const int reps = std::max(1, option(args, QStringLiteral("--reps")).toInt());
    const QString baseline = option(args, QStringLiteral("--baseline"));
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tessaloom-extract");

    QTemporaryDir work;
    const QString home = work.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // The tool runs under a private home inside the temporary folder; this bench writes no
    // settings file there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));

    std::map<QString, QStringList> sets;
    QStringList sources;
    // Records the .fods to convert and, under its set, the .ods path the conversion will produce.
    auto write = [&](const QString& set, const QString& name, const QByteArray& xml) {
        QFile f(work.filePath(name + QStringLiteral(".fods")));
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        sources << f.fileName();
        sets[set] << work.filePath(name + QStringLiteral(".ods"));
    };
    write(QStringLiteral("big1"), QStringLiteral("big"), plainWorkbook(20000, 10, 1));
    for (int k = 0; k < 40; ++k) {
        write(QStringLiteral("small40"), QStringLiteral("small%1").arg(k),
              plainWorkbook(40, 5, 100 + k));
    }
    for (int k = 0; k < 20; ++k) {
        write(QStringLiteral("deep20"), QStringLiteral("deep%1").arg(k), deepWorkbook(500, k));
    }
    std::fprintf(stderr, "Making %lld workbooks...\n", static_cast<long long>(sources.size()));
    const QString profile = work.filePath(QStringLiteral("convert-profile"));
    // One soffice call converts all 61 sources, using a profile of its own; the wait has no time
    // limit.
    QProcess convert;
    convert.start(QStringLiteral("soffice"),
                  QStringList{QStringLiteral("-env:UserInstallation=file://") + profile,
                              QStringLiteral("--headless"), QStringLiteral("--norestore"),
                              QStringLiteral("--convert-to"), QStringLiteral("ods"),
                              QStringLiteral("--outdir"), work.path()} +
                      sources);
    convert.waitForFinished(-1);

    struct Variant {
        const char* name;
        QString program;
        QStringList extra;
    };
    // baseline, when given, goes first, so each repetition runs baseline, default and deep in that
    // order on the same files.
    std::vector<Variant> variants{{"default", tool, {}},
                                  {"deep", tool, {QStringLiteral("--deep")}}};
    if (!baseline.isEmpty()) {
        variants.insert(variants.begin(), Variant{"baseline", baseline, {}});
    }
    std::printf("%-8s %-9s %8s %8s %7s\n", "set", "variant", "min s", "median s", "lines");
    // std::map orders the sets by name: big1, deep20, small40.
    for (const auto& [set, files] : sets) {
        std::map<QString, Series> series;
        for (int rep = 0; rep < reps; ++rep) {
            for (const Variant& v : variants) {
                QProcess p;
                p.setProcessEnvironment(env);
                QElapsedTimer clock;
                clock.start();
                // Extra options come before the files, and the timing includes process start-up.
                p.start(v.program, v.extra + files);
                p.waitForFinished(-1);
                Series& s = series[QString::fromLatin1(v.name)];
                s.seconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
                // Overwritten each run, so the printed count is the last run's.
                s.lines = p.readAllStandardOutput().count('\n');
            }
        }
        for (const Variant& v : variants) {
            const Series& s = series[QString::fromLatin1(v.name)];
            std::printf("%-8s %-9s %8.2f %8.2f %7lld\n", qPrintable(set), v.name, s.min(),
                        s.median(), static_cast<long long>(s.lines));
        }
        const Series& d = series[QStringLiteral("default")];
        // Ratios over default: 1.50x means --deep took half as long again.
        std::printf("%-8s deep/default %.2fx (min), %.2fx (median)", qPrintable(set),
                    series[QStringLiteral("deep")].min() / d.min(),
                    series[QStringLiteral("deep")].median() / d.median());
        if (!baseline.isEmpty()) {
            // Near 1.00x means the default path costs what it did in the earlier build.
            std::printf("; default/baseline %.2fx (min)",
                        d.min() / series[QStringLiteral("baseline")].min());
        }
        std::printf("\n");
        // Flushed after each set, so its results show while later sets are still running.
        std::fflush(stdout);
    }
    return 0;
}
