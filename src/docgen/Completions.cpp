/*
 * Generates bash, zsh and fish completion scripts as text from the option table of
 * tessaloom-extract, so the scripts offer the options it parses. valueOf sorts each option into no
 * value, a format, an extension, a file list or a free word, and each generator turns that kind
 * into its own syntax: bash case branches, zsh _arguments specs, fish complete lines. Format names
 * and extensions are written into the scripts as fixed word lists when they are generated.
 */
#include "docgen/Completions.h"

#include "cli/options/CliOptions.h"
#include "filelist/SpreadsheetKinds.h"

#include <QStringList>

namespace tsl::docgen {

namespace {

enum class Value { None, Word, Format, Extension, File };

// What an option's value is, for offering it.
Value valueOf(const QCommandLineOption& o) {
    // In this order an option named format or ext gets its fixed words whatever its value name,
    // and only the value name LIST means files.
    if (o.valueName().isEmpty()) {
        return Value::None;
    }
    if (o.names().contains(QStringLiteral("format"))) {
        return Value::Format;
    }
    if (o.names().contains(QStringLiteral("ext"))) {
        return Value::Extension;
    }
    if (o.valueName() == QLatin1String("LIST")) {
        return Value::File;
    }
    return Value::Word;
}

QString dashed(const QString& name) {
    // One-letter names take one dash, the others two: "o" gives "-o", "format" gives "--format".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The first sentence of a description, as written.
QString shortText(const QString& description) {
    // Cuts at the first ". ": "Output format. One of text, csv" gives "Output format", and "Reads
    // files." loses its final dot.
    QString s = description.section(QStringLiteral(". "), 0, 0);
    if (s.endsWith(QLatin1Char('.'))) {
        s.chop(1);
    }
    return s;
}

// For the inside of a single-quoted zsh word that is an _arguments description in brackets:
// a quote ends and reopens the word, a bracket would end the description.
QString zshText(QString s) {
    // A quote becomes '\'' (close, escaped quote, reopen) and square brackets become round: "it's
    // [x]" gives "it'\''s (x)".
    s.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    s.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return s;
}

// For the inside of a single-quoted fish word, where only \\ and \' are escapes.
QString fishText(QString s) {
    // Backslashes are doubled first so the ones added before quotes are not doubled again.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return s;
}

QString extensionWords() {
    return spreadsheetExtensions().join(QLatin1Char(' '));
}

}  // namespace

QString bashCompletion() {
    QStringList all;
    QStringList format;
    QStringList ext;
    QStringList file;
    QStringList word;
    // Each name of an option goes into all and into its kind's list, so every name of the option
    // becomes a case pattern.
    for (const QCommandLineOption& o : cli::optionList()) {
        for (const QString& n : o.names()) {
            all.append(dashed(n));
            switch (valueOf(o)) {
                case Value::Format:
                    format.append(dashed(n));
                    break;
                case Value::Extension:
                    ext.append(dashed(n));
                    break;
                case Value::File:
                    file.append(dashed(n));
                    break;
                case Value::Word:
                    word.append(dashed(n));
                    break;
                case Value::None:
                    break;
            }
        }
    }
    const auto alternatives = [](const QStringList& names) { return names.join(QLatin1Char('|')); };
    // --format=j is handled both when bash splits at "=" (prev is "=", the option two words back)
    // and as one word, where pfx keeps "--format=" to prefix the completions; any earlier "--"
    // switches to plain file names.
    QString s = QStringLiteral(
        "# bash completion for tessaloom-extract                      -*- shell-script -*-\n"
        "_tessaloom_extract() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local i pfx=\n"
        "    # --format=j: split at the \"=\" (COMP_WORDBREAKS), or one word holding it.\n"
        "    if [[ $prev == = && $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD-2]} == --* ]]; then\n"
        "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
        "    elif [[ $cur == --*=* ]]; then\n"
        "        prev=${cur%%=*} pfx=${cur%%=*}= cur=${cur#*=}\n"
        "    fi\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        [[ ${COMP_WORDS[i]} == -- ]] && { compopt -o filenames; COMPREPLY=($(compgen -f "
        "-- \"$cur\")); return; }\n"
        "    done\n"
        "    case $prev in\n");
    // A branch is written only for a kind that has options, so no case arm has an empty pattern.
    if (!format.isEmpty()) {
        s += QStringLiteral(
                 "        %1) COMPREPLY=($(compgen -P \"$pfx\" -W '%2' -- \"$cur\")); return ;;\n")
                 .arg(alternatives(format), cli::formatNames().join(QLatin1Char(' ')));
    }
    if (!ext.isEmpty()) {
        s += QStringLiteral(
                 "        %1) COMPREPLY=($(compgen -P \"$pfx\" -W '%2' -- \"$cur\")); return ;;\n")
                 .arg(alternatives(ext), extensionWords());
    }
    if (!file.isEmpty()) {
        s += QStringLiteral(
                 "        %1) compopt -o filenames; COMPREPLY=($(compgen -P \"$pfx\" -f -- "
                 "\"$cur\")); return "
                 ";;\n")
                 .arg(alternatives(file));
    }
    if (!word.isEmpty()) {
        // Free values get an empty reply: nothing is offered where the user must type the value.
        s += QStringLiteral("        %1) COMPREPLY=(); return ;;\n").arg(alternatives(word));
    }
    s += QStringLiteral(
             "    esac\n"
             "    if [[ $cur == -* ]]; then\n"
             "        COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n"
             "        return\n"
             "    fi\n"
             "    compopt -o filenames\n"
             "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
             "}\n"
             "complete -F _tessaloom_extract tessaloom-extract\n")
             .arg(all.join(QLatin1Char(' ')));
    return s;
}

QString zshCompletion() {
    QString s = QStringLiteral("#compdef tessaloom-extract\n\n_arguments -s -S \\\n");
    for (const QCommandLineOption& o : cli::optionList()) {
        QStringList names;
        for (const QString& n : o.names()) {
            // _arguments reads "-x+" as a value attached or in the next word, and "--name=" as a
            // value after "=" or in the next word; options without a value get no suffix.
            names.append(dashed(n) + (valueOf(o) == Value::None ? QString()
                                      : n.size() == 1           ? QStringLiteral("+")
                                                                : QStringLiteral("=")));
        }
        QString action;
        switch (valueOf(o)) {
            case Value::None:
                break;
            case Value::Format:
                action =
                    QStringLiteral(":format:(%1)").arg(cli::formatNames().join(QLatin1Char(' ')));
                break;
            case Value::Extension:
                action = QStringLiteral(":extension:(%1)").arg(extensionWords());
                break;
            case Value::File:
                action = QStringLiteral(":list:_files");
                break;
            case Value::Word:
                // E.g. ":count: " for COUNT; an action of a single space means a value is required
                // but nothing is offered.
                action = QStringLiteral(":%1: ").arg(o.valueName().toLower());
                break;
        }
        // A leading * keeps zsh offering ext and files-from after one use.
        const QString repeat = o.names().contains(QStringLiteral("ext")) ||
                                       o.names().contains(QStringLiteral("files-from"))
                                   ? QStringLiteral("*")
                                   : QString();
        const QString described =
            QStringLiteral("[%1]%2").arg(zshText(shortText(o.description())), action);
        // Several names use brace expansion, {-x+,--name=}'[text]action', which zsh expands to one
        // spec per name with the same description and action.
        if (names.size() == 1) {
            s += QStringLiteral("  '%1%2%3' \\\n").arg(repeat, names.front(), described);
        } else {
            s += QStringLiteral("  %1{%2}'%3' \\\n")
                     .arg(repeat, names.join(QLatin1Char(',')), described);
        }
    }
    // Any positional argument completes as a file.
    s += QStringLiteral("  '*:file:_files'\n");
    return s;
}

QString fishCompletion() {
    QString s = QStringLiteral(
        "# fish completion for tessaloom-extract\n"
        "complete -c tessaloom-extract -F\n");
    for (const QCommandLineOption& o : cli::optionList()) {
        QString line = QStringLiteral("complete -c tessaloom-extract");
        for (const QString& n : o.names()) {
            // All names of an option go on one line, so they share one description.
            line += (n.size() == 1 ? QStringLiteral(" -s ") : QStringLiteral(" -l ")) + n;
        }
        switch (valueOf(o)) {
            case Value::None:
                break;
            case Value::Format:
                line +=
                    QStringLiteral(" -x -a '%1'").arg(cli::formatNames().join(QLatin1Char(' ')));
                break;
            case Value::Extension:
                line += QStringLiteral(" -x -a '%1'").arg(extensionWords());
                break;
            case Value::File:
                // -r requires a value and -F offers files for it; the -x of the other kinds
                // requires a value and turns files off, leaving only the -a words or none.
                line += QStringLiteral(" -r -F");
                break;
            case Value::Word:
                line += QStringLiteral(" -x");
                break;
        }
        line += QStringLiteral(" -d '%1'\n").arg(fishText(shortText(o.description())));
        s += line;
    }
    return s;
}

}  // namespace tsl::docgen
