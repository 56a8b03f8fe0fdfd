/*
 * Builds the manual pages of tessaloom-extract and of the window program tessaloom as roff text.
 * Helpers emit the header, sections, tagged paragraphs and font changes; plain text is escaped by
 * roff on its way in, while tags and arguments built with bold or italic are already escaped and
 * must not be escaped again, or their backslashes would be doubled. The extract page takes its
 * usage, description, help blocks, options and exit statuses from the command line module, both
 * pages print the settings table, and the caller supplies date and version.
 */
#include "docgen/ManPages.h"

#include "cli/options/CliOptions.h"
#include "common/SettingsTable.h"

#include <QRegularExpression>
#include <QStringList>

namespace tsl::docgen {

namespace {

QString header(const QString& name, const QString& date, const QString& version) {
    // .TH takes the name, section 1, the date and two header texts; the name is uppercased, e.g.
    // TESSALOOM-EXTRACT, and not escaped, so its hyphen stays plain.
    return QStringLiteral(".TH %1 1 \"%2\" \"Tessaloom %3\" \"User Commands\"\n")
        .arg(name.toUpper(), date, version);
}

QString section(const QString& title) {
    return QStringLiteral(".SH %1\n").arg(title);
}

// ".TP" paragraphs: a tag line, then its text.
QString tagged(const QString& tag, const QString& text) {
    // The tag goes in as is, as callers format it with bold or italic; only text is escaped here.
    return QStringLiteral(".TP\n%1\n%2\n").arg(tag, roff(text));
}

QString bold(const QString& text) {
    // \fB switches to bold and \fR back to roman; the text is escaped first, so bold("--") yields
    // \fB\-\-\fR.
    return QStringLiteral("\\fB%1\\fR").arg(roff(text));
}

QString italic(const QString& text) {
    return QStringLiteral("\\fI%1\\fR").arg(roff(text));
}

// The help's blocks (separated by blank lines): a short "Heading:" becomes a subsection, a
// longer one a paragraph; the indented lines below it are kept as they are, and plain
// lines after them are a paragraph again.
QString helpSections(const QString& text) {
    QString out;
    // The block "Formats:\n  text  one per line\n  csv  with places" gives .SS Formats and the two
    // lines, without their two-space indent, inside .RS 2 and .nf so their alignment stays.
    for (const QString& block : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const QStringList lines = block.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        qsizetype i = 0;
        QStringList title;
        // Leading unindented lines make the heading and the indented ones after them the body;
        // whatever follows, indented or not, is joined with spaces into one paragraph.
        for (; i < lines.size() && !lines[i].startsWith(QLatin1Char(' ')); ++i) {
            title.append(lines[i]);
        }
        QStringList body;
        for (; i < lines.size() && lines[i].startsWith(QLatin1Char(' ')); ++i) {
            body.append(lines[i].mid(2));
        }
        const QStringList after = lines.mid(i);
        const QString heading = title.join(QLatin1Char(' '));
        // A heading over 30 characters or without a final colon is kept as prose, not a subsection
        // title.
        if (heading.endsWith(QLatin1Char(':')) && heading.size() <= 30) {
            out += QStringLiteral(".SS %1\n").arg(roff(heading.chopped(1)));
        } else if (!heading.isEmpty()) {
            out += QStringLiteral(".PP\n") + roff(heading) + QLatin1Char('\n');
        }
        if (!body.isEmpty()) {
            out += QStringLiteral(".RS 2\n.nf\n") + roff(body.join(QLatin1Char('\n'))) +
                   QStringLiteral("\n.fi\n.RE\n");
        }
        if (!after.isEmpty()) {
            out += QStringLiteral(".PP\n") + roff(after.join(QLatin1Char(' '))) + QLatin1Char('\n');
        }
    }
    return out;
}

// Each name gets its dashes and bold, joined by ", ", and a value name follows in italics, e.g.
// bold -f, bold --format, then italic FORMAT.
QString optionTag(const QCommandLineOption& o) {
    QStringList names;
    for (const QString& n : o.names()) {
        names.append(bold((n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n));
    }
    QString tag = names.join(QStringLiteral(", "));
    if (!o.valueName().isEmpty()) {
        tag += QLatin1Char(' ') + italic(o.valueName());
    }
    return tag;
}

// onlyUserSet leaves out the settings the window writes; each meaning gets an uppercase first
// letter and a period, so "the folder of the last folder scan..." starts "The folder", then the
// default and the window note follow as sentences.
QString settingsParagraphs(bool onlyUserSet) {
    QString out;
    for (const settings::SettingInfo& s : settings::settingsTable()) {
        if (onlyUserSet && s.writtenByProgram) {
            continue;
        }
        QString text = s.meaning;
        text[0] = text[0].toUpper();
        text += QLatin1Char('.');
        if (!s.defaultText.isEmpty()) {
            text += QStringLiteral(" Default: %1.").arg(s.defaultText);
        }
        if (s.writtenByProgram) {
            text += QStringLiteral(" Written by the window.");
        }
        out += tagged(bold(s.key), text);
    }
    return out;
}

QString settingsFileIntro() {
    // Opens an .RS indent that the caller must close with .RE after the settings paragraphs, so
    // they nest under this file's tag.
    return QStringLiteral(
               ".TP\n%1\nThe settings, in the group %2 (a setting that is absent has "
               "its default):\n.RS\n")
        .arg(italic(QString::fromLatin1(settings::kSettingsFileShown)),
             bold(QStringLiteral("[Tessaloom]")));
}

QString example(const QString& what, const QString& commands) {
    // .RS 4 indents the commands and .nf keeps their line breaks, so a multi-line example prints
    // one command per line.
    QString out = QStringLiteral(".PP\n%1\n.PP\n.RS 4\n.nf\n").arg(roff(what));
    out += roff(commands) + QStringLiteral("\n.fi\n.RE\n");
    return out;
}

// Shared by both pages, so their FILES sections say the same of the profile folder.
const char* const kCacheFolder = "~/.cache/Brovantis/Tessaloom/";
const char* const kCacheFolderRule =
    "Where it cannot be written, or it or a folder above it belongs to another user or may be "
    "written by others (as for root run with a user's HOME), it is not touched: the profiles "
    "go to a private folder made for the run in TMPDIR (or /tmp) and removed at its end, and "
    "a warning says so.";

}  // namespace

QString roff(const QString& text) {
    QString out = text;
    // Backslashes go first: the \- and \& added after them hold backslashes that must not become
    // \e. "a\b-c" gives "a\eb\-c".
    out.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    // \- prints a true minus, so option names copied from the page work in a shell; a bare - may
    // be typeset as a hyphen.
    out.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    static const QRegularExpression lineStart(QStringLiteral("^([.'])"),
                                              QRegularExpression::MultilineOption);
    // A line starting with . or ' would be read as a request; \& is a zero-width character that
    // keeps it text: ".hidden" becomes "\&.hidden".
    out.replace(lineStart, QStringLiteral("\\&\\1"));
    return out;
}

QString extractManPage(const QString& date, const QString& version) {
    QString page = header(QStringLiteral("tessaloom-extract"), date, version);
    page += section(QStringLiteral("NAME"));
    // Written already escaped, so it is not passed through roff.
    page += QStringLiteral(
        "tessaloom\\-extract \\- extract e\\-mail addresses from spreadsheet files\n");

    page += section(QStringLiteral("SYNOPSIS"));
    QStringList usage = cli::usageLines().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each usage line keeps what follows the first "tessaloom-extract " and gets the name back in
    // bold; .br puts every line after the first on a new output line.
    for (qsizetype i = 0; i < usage.size(); ++i) {
        const QString line = usage[i].section(QStringLiteral("tessaloom-extract "), 1);
        page +=
            (i ? QStringLiteral(".br\n") : QString()) +
            QStringLiteral("%1 %2\n").arg(bold(QStringLiteral("tessaloom-extract")), roff(line));
    }

    page += section(QStringLiteral("DESCRIPTION"));
    // simplified folds newlines and runs of spaces into single spaces, so the description fills as
    // one paragraph.
    page += roff(cli::descriptionText().simplified()) + QLatin1Char('\n');
    page += helpSections(cli::moreHelpText());

    page += section(QStringLiteral("OPTIONS"));
    for (const QCommandLineOption& o : cli::optionList()) {
        // optionTag is already formatted, so only the description is escaped.
        page += QStringLiteral(".TP\n%1\n%2\n").arg(optionTag(o), roff(o.description()));
    }
    page += tagged(bold(QStringLiteral("--")),
                   QStringLiteral("Ends the options: what follows is a PATH even when it starts "
                                  "with -."));
    page += tagged(italic(QStringLiteral("PATH")),
                   QStringLiteral("A spreadsheet file, or a folder whose files with the --ext "
                                  "extensions are read (all folders below it included). A lone - "
                                  "scans standard input (UTF-8) as one cell text instead: the "
                                  "addresses in a text piped in, each once, with no suite "
                                  "started."));

    page += section(QStringLiteral("EXIT STATUS"));
    for (const cli::ExitStatusInfo& e : cli::exitStatusTable()) {
        // The meaning is read as UTF-8 and the status as Latin-1; its first letter is uppercased
        // and a period added.
        QString meaning = QString::fromUtf8(e.meaning);
        meaning[0] = meaning[0].toUpper();
        page += tagged(bold(QString::fromLatin1(e.status)), meaning + QLatin1Char('.'));
    }

    page += section(QStringLiteral("ENVIRONMENT"));
    page += tagged(bold(QStringLiteral("TESSALOOM_SOFFICE")),
                   QStringLiteral("The LibreOffice soffice.bin (or its program folder) to use, "
                                  "before the OfficePath setting."));
    page += tagged(bold(QStringLiteral("HOME")), QStringLiteral("Where the settings and the "
                                                                "LibreOffice profiles live."));
    page += tagged(bold(QStringLiteral("TMPDIR")),
                   QStringLiteral("Where a private folder for the profiles is made when the "
                                  "cache folder cannot be used (default /tmp)."));

    page += section(QStringLiteral("FILES"));
    // Only the settings a user sets are listed; the .RE closes the indent settingsFileIntro
    // opened.
    page += settingsFileIntro() + settingsParagraphs(true) + QStringLiteral(".RE\n");
    // This page adds that there is one profile for each suite reading side by side.
    page += tagged(italic(QString::fromLatin1(kCacheFolder)),
                   QStringLiteral("The private LibreOffice profiles, one for each LibreOffice "
                                  "reading side by side. ") +
                       QString::fromLatin1(kCacheFolderRule));

    page += section(QStringLiteral("EXAMPLES"));
    page += example(QStringLiteral("The addresses of a few workbooks, one per line:"),
                    QStringLiteral("tessaloom-extract members.ods club.xlsx"));
    page += example(QStringLiteral("Every spreadsheet under a folder, with where each address "
                                   "was found, as CSV:"),
                    QStringLiteral("tessaloom-extract --format csv ~/archive > addresses.csv"));
    page += example(QStringLiteral("Only the OpenDocument and Excel 2007 files of a folder:"),
                    QStringLiteral("tessaloom-extract --ext ods --ext xlsx ~/archive"));
    // The \n splits the pipeline over two lines in the .nf block, its four leading spaces kept.
    page +=
        example(QStringLiteral("The files changed since the last run, named by find:"),
                QStringLiteral("find ~/archive -name '*.ods' -newer last-run -print0 |\n"
                               "    tessaloom-extract --null --files-from - --stats > found.txt"));
    // The C++ literal holds a backslash and n, which roff turns into \en, so the page shows
    // printf's own \n.
    page += example(QStringLiteral("The addresses in a text, read from standard input:"),
                    QStringLiteral("printf 'Write to ann@example.org\\n' | tessaloom-extract -"));
    page +=
        example(QStringLiteral("A file whose name starts with a dash:"),
                QStringLiteral("tessaloom-extract -- -draft.ods\ntessaloom-extract ./-draft.ods"));
    page += example(QStringLiteral("Two machines share a list, then the outputs are merged:"),
                    QStringLiteral("tessaloom-extract --list-files --null /data > files.lst\n"
                                   "tessaloom-extract --null --files-from files.lst --shard 1/2 "
                                   "--format jsonl > 1.jsonl\n"
                                   "tessaloom-extract --null --files-from files.lst --shard 2/2 "
                                   "--format jsonl > 2.jsonl\n"
                                   "tessaloom-extract --merge --format csv 1.jsonl 2.jsonl"));

    page += section(QStringLiteral("SEE ALSO"));
    page += QStringLiteral("%1(1), %2(1)\n")
                .arg(bold(QStringLiteral("tessaloom")), bold(QStringLiteral("libreoffice")));
    return page;
}

QString windowManPage(const QString& date, const QString& version) {
    QString page = header(QStringLiteral("tessaloom"), date, version);
    page += section(QStringLiteral("NAME"));
    page += QStringLiteral("tessaloom \\- pull the e\\-mail addresses out of spreadsheet files\n");
    page += section(QStringLiteral("SYNOPSIS"));
    page += QStringLiteral("%1 [%2] [%3]\n")
                .arg(bold(QStringLiteral("tessaloom")), italic(QStringLiteral("OPTION...")),
                     italic(QStringLiteral("FILE_OR_FOLDER...")));
    page += section(QStringLiteral("DESCRIPTION"));
    page +=
        roff(QStringLiteral(
            "tessaloom opens a window in which you list spreadsheet files and extract every e-mail "
            "address found in the cells of every sheet of every listed file, each address once, in "
            "the order it was met.")) +
        QLatin1Char('\n');
    // Only the button names pass through bold, which escapes them; the surrounding sentence goes
    // in literally.
    page +=
        QStringLiteral(
            ".PP\nFiles are added with %1, with %2 (every file with one extension in a folder "
            "tree), by dragging files and folders onto the list, or with %3. %4 reads them all. "
            "The "
            "results can be saved with %5 (one address per line) or %6 (one line), or copied with "
            "%7. A double click, or the context menu, removes an entry from either list. Files "
            "and folders named on the command line are listed at the start, as a drop of them "
            "would list them.\n")
            .arg(bold(QStringLiteral("Add LibreOffice Calc Files")),
                 bold(QStringLiteral("Add All LO Calc Files In Folder")),
                 bold(QStringLiteral("Load Sample/Example Files")),
                 bold(QStringLiteral("Start Extracting")),
                 bold(QStringLiteral("Save Results As Text File")),
                 bold(QStringLiteral("Save As Comma Delimited")),
                 bold(QStringLiteral("Copy Results To Clipboard")));
    page += QStringLiteral(".PP\n") +
            roff(QStringLiteral(
                "In the lists, Ctrl+A selects every entry and Ctrl+C copies the selected results; "
                "Ctrl+Q quits. The context menu of the results copies, removes or shows where an "
                "address was found, or saves the results with where each was found, as "
                "tessaloom-extract --format csv (or jsonl) writes them; that of the files "
                "removes an entry or opens its folder, and holds the two run settings (also "
                "search links, notes, text boxes, headers and footers; also accept "
                "international addresses).")) +
            QLatin1Char('\n');
    page += QStringLiteral(".PP\n") +
            roff(QStringLiteral(
                "The spreadsheets are never parsed by Tessaloom itself: it starts its own hidden "
                "LibreOffice with a private profile, loads each file read-only and hidden, with "
                "macros and link updates turned off, and ends that LibreOffice when the window "
                "closes. If LibreOffice cannot be started, Tessaloom says so and ends.")) +
            QLatin1Char('\n');
    page += section(QStringLiteral("OPTIONS"));
    page += tagged(
        QStringLiteral("%1, %2").arg(bold(QStringLiteral("-h")), bold(QStringLiteral("--help"))),
        QStringLiteral("Print a short help, with the settings, and exit; no display "
                       "is needed."));
    page += tagged(
        QStringLiteral("%1, %2").arg(bold(QStringLiteral("-V")), bold(QStringLiteral("--version"))),
        QStringLiteral("Print the version and exit; no display is needed."));
    page += tagged(QStringLiteral("%1 %2").arg(bold(QStringLiteral("-platform")),
                                               italic(QStringLiteral("NAME"))),
                   QStringLiteral("Qt's own options (-platform, -display and the others) are "
                                  "taken as Qt takes them."));
    page += section(QStringLiteral("EXIT STATUS"));
    page += tagged(bold(QStringLiteral("0")), QStringLiteral("The window was closed."));
    page += tagged(bold(QStringLiteral("1")),
                   QStringLiteral("No display could be opened (one line on standard error says "
                                  "so), or LibreOffice cannot be started (the window says so)."));
    page += tagged(bold(QStringLiteral("2")),
                   QStringLiteral("An option was not understood (one line on standard error "
                                  "says so)."));
    page += section(QStringLiteral("ENVIRONMENT"));
    page += tagged(bold(QStringLiteral("DISPLAY")) + QStringLiteral(", ") +
                       bold(QStringLiteral("WAYLAND_DISPLAY")),
                   QStringLiteral("The display the window opens on."));
    page += tagged(bold(QStringLiteral("TESSALOOM_SOFFICE")),
                   QStringLiteral("The LibreOffice soffice.bin (or its program folder) to use, "
                                  "before the OfficePath setting."));
    page += section(QStringLiteral("FILES"));
    // States the lookup order dataFile in Paths.h follows: beside the executable, then the
    // prefix's share/tessaloom.
    page += roff(QStringLiteral("The program looks for each of these files beside its executable "
                                "first, then in ../share/tessaloom/ from there "
                                "(/usr/share/tessaloom/ for /usr/bin/tessaloom):")) +
            QLatin1Char('\n');
    page += tagged(italic(QStringLiteral("HAND-M.CUR")),
                   QStringLiteral("The pointer shown over the buttons."));
    page += tagged(italic(QStringLiteral("drag.ico")),
                   QStringLiteral("The pointer while entries of the file list are dragged into a "
                                  "new order."));
    page += tagged(italic(QStringLiteral("Samples/")),
                   QStringLiteral("The sample workbooks, added by Load Sample/Example Files."));
    page += tagged(italic(QStringLiteral("x/o.cjs")),
                   QStringLiteral("An optional skin: a Qt style sheet applied to the window. None "
                                  "is installed."));
    // Unlike the extract page, every setting is listed, the ones the window writes marked.
    page += settingsFileIntro() + settingsParagraphs(false) + QStringLiteral(".RE\n");
    page += tagged(italic(QString::fromLatin1(kCacheFolder)),
                   QStringLiteral("The private LibreOffice profiles. ") +
                       QString::fromLatin1(kCacheFolderRule));
    page += section(QStringLiteral("EXAMPLES"));
    page += example(QStringLiteral("Open the window from a terminal, leaving the terminal free:"),
                    QStringLiteral("tessaloom &"));
    // The [Tessaloom] group is the one open in Settings.cpp enters, so these lines are read as
    // settings.
    page += example(QStringLiteral("Two LibreOffice processes reading side by side, and ten "
                                   "minutes for each file, in the settings file:"),
                    QStringLiteral("[Tessaloom]\nSuites=2\nLoadTimeoutSeconds=600"));
    page += section(QStringLiteral("SEE ALSO"));
    page +=
        QStringLiteral("%1(1), %2(1)\n")
            .arg(bold(QStringLiteral("tessaloom-extract")), bold(QStringLiteral("libreoffice")));
    return page;
}

}  // namespace tsl::docgen
