#include "results/ResultsFile.h"

#include "common/ErrorReport.h"

#include <QSaveFile>

namespace tsl {

namespace {

constexpr char kLineEnd[] = "\r\n";

const ResultsFileLabels kLinesLabels{130, 134, 136, 0, 0, 140, 142};
const ResultsFileLabels kCommaLabels{130, 134, 136, 140, 142, 144, 146};

// Addresses are ASCII, so every character is one byte; anything else goes out as UTF-8,
// the system's encoding here.
QByteArray encode(const QString& text) {
    return text.toUtf8();
}

// Writes every byte or throws. Unbuffered, and looping over short writes: a buffered
// QSaveFile that meets a full disk can drop the tail and still commit.
void writeAll(QSaveFile& file, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            throw Error(file.errorString());
        }
        done += n;
    }
}

}  // namespace

const ResultsFileLabels& resultsFileLabels(ResultsLayout layout) {
    return layout == ResultsLayout::Lines ? kLinesLabels : kCommaLabels;
}

QByteArray resultsFileBytes(ResultsLayout layout, const QStringList& texts) {
    QByteArray out;
    if (layout == ResultsLayout::Lines) {
        for (const QString& t : texts) {
            out += encode(t);
            out += kLineEnd;
        }
    } else {
        out = encode(texts.join(QLatin1Char(',')));
        out += kLineEnd;
    }
    return out;
}

bool WriteResultsFile(Trap& trap, const QString& path, ResultsLayout layout,
                      const ListTable& results, const LetUiThrough& letUiThrough) {
    const ResultsFileLabels& label = resultsFileLabels(layout);
    // Dropping the object without commit() discards the temporary file.
    QSaveFile file(path);
    if (!trap.step(label.open, [&] {
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                throw Error(file.errorString());
            }
        })) {
        return false;
    }

    QString line;
    const int n = results.rowCount();
    for (int i = 1; i <= n; ++i) {
        bool goOn = true;
        if (!trap.step(label.letUiThrough, [&] { goOn = !letUiThrough || letUiThrough(); }) ||
            !goOn) {
            return false;
        }
        if (!trap.step(label.takeItem, [&] {
                const QString text = results.text(i, 1);
                if (layout == ResultsLayout::Lines) {
                    writeAll(file, encode(text) + kLineEnd);
                } else {
                    line += text;
                    line += QLatin1Char(',');
                }
            })) {
            return false;
        }
    }

    if (layout == ResultsLayout::CommaJoined) {
        if (!trap.step(label.dropLastComma, [&] { line.chop(1); }) ||
            !trap.step(label.writeLine, [&] { writeAll(file, encode(line) + kLineEnd); })) {
            return false;
        }
    }

    return trap.step(label.close, [&] {
        if (!file.commit()) {
            throw Error(file.errorString());
        }
    });
}

}  // namespace tsl
