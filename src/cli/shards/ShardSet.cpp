/*
 * Does a merge's first reading. The caller feeds each input in turn through beginInput, then
 * addLine or addLongLine for each line with its byte offsets, then endInput or inputFailed.
 * ShardSet cuts each input into parts, one per shard start record, noting each part's byte ranges,
 * its record count, whether its end record came and the first sign of damage, and it collects a
 * message for each problem met. check then works over all parts at once: it picks the set most
 * parts share, explains every part outside it, and names missing, repeated, incomplete and
 * inconsistent shards. It returns the parts to read, their failed files by position, and the
 * shards to run again as ranges.
 */
#include "cli/shards/ShardSet.h"

#include "cli/shards/RecordLine.h"

#include <QHash>

#include <algorithm>

namespace tsl::cli {

namespace {

QString num(int64_t n) {
    return QString::number(n);
}

QString named(const Shard& shard) {
    return QStringLiteral("shard ") + shardName(shard);
}

// Spaces, tabs and carriage returns only; an empty line counts as blank too, and such lines are
// skipped without being counted.
bool blank(QByteArrayView line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Shards cut from the same list the same way belong together.
QString listKey(const ShardStart& s) {
    // Digest and file count must both agree for two shards to share a list.
    return s.list + QLatin1Char(' ') + num(s.files);
}

QString makeKey(const ShardMake& m) {
    // "?" stands for every unknown make, so shards of older tools group together. A known make
    // lists the version, "d", "i" and the kinds, with empty places for options that are off.
    if (!m.known) {
        return QStringLiteral("?");
    }
    return QStringList{m.version, m.deep ? QStringLiteral("d") : QString(),
                       m.international ? QStringLiteral("i") : QString(),
                       m.kinds.join(QLatin1Char(','))}
        .join(QLatin1Char(' '));
}

QString groupKey(const ShardStart& s) {
    // Parts group only when list, file count, shard count and make all agree.
    return listKey(s) + QLatin1Char(' ') + num(s.shard.count) + QLatin1Char(' ') + makeKey(s.make);
}

QString kindsText(const QStringList& kinds) {
    // The default kinds read as "without --ext"; any other set is spelt out as the --ext options
    // that give it.
    if (kinds == ShardMake::readKinds(spreadsheetExtensions())) {
        return QStringLiteral("without --ext");
    }
    QStringList options;
    for (const QString& k : kinds) {
        options.append(QStringLiteral("--ext ") + k);
    }
    return QStringLiteral("with ") + options.join(QLatin1Char(' '));
}

// How two shards were made differently: what stands for each, joined by "and".
std::pair<QString, QString> differences(const ShardMake& a, const ShardMake& b) {
    QStringList one;
    QStringList other;
    const auto version = [](const ShardMake& m) {
        return m.known ? QStringLiteral("by tessaloom-extract ") + m.version
                       : QStringLiteral(
                             "by an older tessaloom-extract that does not record how "
                             "it made a shard");
    };
    // A known and an unknown make always differ here, and then only the tool line is given, since
    // the unknown make has no options to compare.
    if (a.known != b.known || a.version != b.version) {
        one.append(version(a));
        other.append(version(b));
    }
    if (a.known && b.known) {
        const auto flag = [](bool on, const char* option) {
            return QString::fromLatin1(on ? "with " : "without ") + QLatin1String(option);
        };
        if (a.deep != b.deep) {
            one.append(flag(a.deep, "--deep"));
            other.append(flag(b.deep, "--deep"));
        }
        if (a.international != b.international) {
            one.append(flag(a.international, "--international"));
            other.append(flag(b.international, "--international"));
        }
        if (a.kinds != b.kinds) {
            one.append(kindsText(a.kinds));
            other.append(kindsText(b.kinds));
        }
    }
    return {one.join(QStringLiteral(" and ")), other.join(QStringLiteral(" and "))};
}

// Whole numbers as ranges: "2,5-7".
class Ranges {
public:
    void add(int k) { addRange(k, k); }
    void addRange(int first, int last) {
        // Adds must come in ascending order. One that touches or overlaps the last range extends
        // it: 2 then 3-5 gives "2-5", and a later 7 gives "2-5,7".
        if (!ranges_.empty() && ranges_.back().second + 1 >= first) {
            ranges_.back().second = std::max(ranges_.back().second, last);
        } else {
            ranges_.emplace_back(first, last);
        }
    }
    bool empty() const { return ranges_.empty(); }
    QString text() const {
        QStringList parts;
        for (const auto& [first, last] : ranges_) {
            parts.append(first == last ? num(first) : num(first) + QLatin1Char('-') + num(last));
        }
        return parts.join(QLatin1Char(','));
    }

private:
    std::vector<std::pair<int, int>> ranges_;
};

}  // namespace

QString ShardSet::lineName(qsizetype lineNumber) const {
    return shown_ + QLatin1Char(':') + num(lineNumber);
}

QString ShardSet::namedIn(const ShardPart& p) const {
    return QStringLiteral("%1 in %2").arg(named(p.start.shard), inputs_.at(p.input));
}

void ShardSet::beginInput(int input, const QString& shown) {
    // Inputs may begin at any index, so inputs_ grows to hold the name there. Counters for the
    // input are reset here, but an open part is closed only by endInput or inputFailed.
    while (inputs_.size() <= input) {
        inputs_.append(QString());
    }
    inputs_[input] = shown;
    input_ = input;
    shown_ = shown;
    looseInInput_ = false;
    anyGood_ = false;
    badLines_ = 0;
    firstBad_ = 0;
    lines_ = 0;
}

void ShardSet::addLine(QByteArrayView line, int64_t offset, int64_t next, qsizetype lineNumber) {
    if (blank(line)) {
        return;
    }
    ++lines_;
    RecordLine record;
    // Address records are tried first, since they are nearly every line, and readRecordLine reads
    // them without a copy.
    if (readRecordLine(line, record)) {
        anyGood_ = true;
        // Addresses outside any part are reported once per input and otherwise dropped.
        if (!open_) {
            if (!looseInInput_) {
                problem(QStringLiteral("%1: addresses of no shard (made without --shard, or the "
                                       "shard's first record is lost)")
                            .arg(lineName(lineNumber)));
                looseInInput_ = true;
            }
            return;
        }
        ++part_.records;
        const Shard& shard = part_.start.shard;
        // Only a part's first damage is kept; later lines still count records and raise lastFile.
        // Files 6 then 2 give out-of-order damage at the second line.
        if (part_.damage.isEmpty()) {
            if (!shard.takes(record.file) || record.file > part_.start.files) {
                part_.damage = QStringLiteral("%1: an address of file %2, which %3 does not read")
                                   .arg(lineName(lineNumber), num(record.file), named(shard));
            } else if (record.file < part_.lastFile) {
                part_.damage = QStringLiteral(
                                   "%1: an address of file %2 after one of file %3: "
                                   "not in the order %4 wrote them")
                                   .arg(lineName(lineNumber), num(record.file), num(part_.lastFile),
                                        named(shard));
            }
        }
        part_.lastFile = std::max(part_.lastFile, record.file);
        return;
    }
    ShardStart start;
    // A start record closes any open part at this line's offset, so an unfinished part ends where
    // the next begins. The new part's from is the record's own offset, and begin is the byte after
    // it.
    if (parseShardStart(line.toByteArray(), start)) {
        anyGood_ = true;
        closePart(offset);
        part_ = ShardPart{};
        part_.input = input_;
        part_.firstLine = lineNumber;
        part_.from = offset;
        part_.begin = next;
        part_.start = start;
        open_ = true;
        return;
    }
    ShardEnd last;
    if (parseShardEnd(line.toByteArray(), last)) {
        anyGood_ = true;
        // An end record must match the open part's shard; otherwise it is reported and the part
        // stays open.
        if (!open_ || last.shard.index != part_.start.shard.index ||
            last.shard.count != part_.start.shard.count) {
            problem(QStringLiteral("%1: the last record of %2 comes without its first")
                        .arg(lineName(lineNumber), named(last.shard)));
            return;
        }
        part_.complete = true;
        part_.last = last;
        // end is the end record's own offset and to is the byte after it, so a complete part's
        // addresses lie between begin and end.
        part_.end = offset;
        closePart(next);
        return;
    }
    // Any other line is bad. endInput names only the first, with a count of the rest.
    ++badLines_;
    if (firstBad_ == 0) {
        firstBad_ = lineNumber;
    }
    if (open_) {
        part_.badLines = true;
    }
}

// A line too long to read whole counts as bad without being looked at; its offsets go unused.
void ShardSet::addLongLine(int64_t, int64_t, qsizetype lineNumber) {
    ++lines_;
    ++badLines_;
    if (firstBad_ == 0) {
        firstBad_ = lineNumber;
    }
    if (open_) {
        part_.badLines = true;
    }
}

void ShardSet::inputFailed(const QString& why, int64_t at) {
    // The open part ends at at, where reading stopped, and stays incomplete.
    closePart(at);
    problem(shown_ + QStringLiteral(": ") + why);
}

void ShardSet::endInput(int64_t size) {
    closePart(size);
    // Three cases: no nonblank line at all, no line recognised, or some lines not recognised.
    if (lines_ == 0) {
        problem(shown_ + QStringLiteral(": empty, not the output of a shard"));
    } else if (!anyGood_) {
        problem(QStringLiteral("%1: not the output of a shard (line %2 is not a jsonl record of "
                               "tessaloom-extract)")
                    .arg(shown_, num(firstBad_)));
    } else if (badLines_ > 0) {
        QString text =
            lineName(firstBad_) + QStringLiteral(": not a jsonl record of tessaloom-extract");
        if (badLines_ > 1) {
            text += QStringLiteral(" (and %1 more lines like it)").arg(num(badLines_ - 1));
        }
        problem(text);
    }
}

void ShardSet::closePart(int64_t at) {
    if (!open_) {
        return;
    }
    // A complete part keeps the end set at its end record; an incomplete one ends at at.
    if (!part_.complete) {
        part_.end = at;
    }
    part_.to = at;
    parts_.push_back(std::move(part_));
    part_ = ShardPart{};
    open_ = false;
}

// sameBytes is called only for repeated shards, to tell identical copies from copies that differ.
ShardSet::Verdict ShardSet::check(
    const std::function<bool(const ShardPart&, const ShardPart&)>& sameBytes) const {
    Verdict v;
    v.problems = problems_;
    if (parts_.empty()) {
        v.problems.append(QStringLiteral("no shard given (their jsonl outputs of --shard K/N)"));
        return v;
    }
    // The set most parts belong to (the first met on a tie) is the one merged.
    QHash<QString, int> votes;
    for (const ShardPart& p : parts_) {
        ++votes[groupKey(p.start)];
    }
    QString chosen;
    for (const ShardPart& p : parts_) {
        const QString key = groupKey(p.start);
        // Only strictly more votes replace the choice, so a tie keeps the key met first: parts
        // keyed A, B, B, A give A.
        if (chosen.isEmpty() || votes.value(key) > votes.value(chosen)) {
            chosen = key;
        }
    }
    const ShardPart* ref = nullptr;
    std::vector<std::pair<int, size_t>> members;  // shard index, part
    std::vector<int> rejected;                    // indices of this count given, but refused
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (groupKey(parts_[i].start) == chosen) {
            // ref is the chosen set's first part, the one every other part is compared to.
            ref = ref ? ref : &parts_[i];
            members.emplace_back(parts_[i].start.shard.index, i);
        }
    }
    const int n = ref->start.shard.count;
    for (const ShardPart& p : parts_) {
        const QString key = groupKey(p.start);
        if (key == chosen) {
            continue;
        }
        // Reasons run from the most basic to the least: another list, another shard count, an
        // unknown make, then the options that differ.
        if (listKey(p.start) != listKey(ref->start)) {
            v.problems.append(
                QStringLiteral("%1 is of another list than %2").arg(namedIn(p), namedIn(*ref)));
        } else if (p.start.shard.count != n) {
            v.problems.append(
                QStringLiteral("%1 is of the same list as %2 but cut into %3 shards, not %4")
                    .arg(namedIn(p), namedIn(*ref), num(p.start.shard.count), num(n)));
        } else if (!p.start.make.known) {
            v.problems.append(QStringLiteral("%1 was made by an older tessaloom-extract, which "
                                             "does not record how it made a shard: run it again")
                                  .arg(namedIn(p)));
        } else {
            const auto [made, refMade] = differences(p.start.make, ref->start.make);
            v.problems.append(
                QStringLiteral("%1 was made %2, %3 %4 (shards made differently are never merged)")
                    .arg(namedIn(p), made, namedIn(*ref), refMade));
        }
        // A refused part of the same count stands for its index, so lacking does not also call
        // that index missing.
        if (p.start.shard.count == n) {
            rejected.push_back(p.start.shard.index);
        }
    }
    std::sort(rejected.begin(), rejected.end());
    // Stable, so copies of one shard stay in input order.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    Ranges again;
    // Shards first to last with no part of the set: missing, unless a refused part stands for
    // one (its problem is named already); either way to be run again.
    const auto lacking = [&](int first, int last) {
        if (first > last) {
            return;
        }
        again.addRange(first, last);
        auto r = std::lower_bound(rejected.begin(), rejected.end(), first);
        int from = first;
        const auto missing = [&](int a, int b) {
            if (a == b) {
                v.problems.append(named(Shard{a, n}) + QStringLiteral(" is missing"));
            } else if (a < b) {
                v.problems.append(
                    QStringLiteral("shards %1-%2 of %3 are missing").arg(num(a), num(b), num(n)));
            }
        };
        // With n 8, members 1, 2 and 6, and 4 rejected, lacking(3, 5) adds 3-5 to again and names
        // 3 and 5 as missing, and the final lacking(7, 8) names "shards 7-8 of 8".
        for (; r != rejected.end() && *r <= last; ++r) {
            missing(from, *r - 1);
            from = std::max(from, *r + 1);
        }
        missing(from, last);
    };
    int previous = 0;
    for (size_t m = 0; m < members.size();) {
        const int index = members[m].first;
        size_t stop = m;
        // members is sorted, so the copies of one index are adjacent and [m, stop) holds them.
        while (stop < members.size() && members[stop].first == index) {
            ++stop;
        }
        // Indices between the previous member and this one are lacking.
        lacking(previous + 1, index - 1);
        previous = index;
        const Shard shard{index, n};
        if (stop - m > 1) {
            bool same = true;
            QStringList where;
            for (size_t c = m; c < stop; ++c) {
                where.append(inputs_.at(parts_[members[c].second].input));
                if (c > m && same) {
                    // Each later copy is compared with the first until one differs.
                    same = sameBytes(parts_[members[m].second], parts_[members[c].second]);
                }
            }
            v.problems.append(QStringLiteral("%1 is given more than once, in %2 (%3)")
                                  .arg(named(shard),
                                       same ? QStringLiteral("identical copies")
                                            : QStringLiteral("copies that differ"),
                                       where.join(QStringLiteral(", "))));
        }
        // One copy only: a complete one where there is one.
        size_t takenAt = members[m].second;
        for (size_t c = m; c < stop; ++c) {
            if (parts_[members[c].second].complete) {
                takenAt = members[c].second;
                break;
            }
        }
        m = stop;
        const ShardPart& taken = parts_[takenAt];
        v.taken.push_back(static_cast<int>(takenAt));
        // The part is taken even when it must be run again; bad lines inside it only mark it for
        // that.
        bool redo = taken.badLines;
        if (!taken.start.make.known) {
            v.problems.append(QStringLiteral("%1 was made by an older tessaloom-extract, which "
                                             "does not record how it made a shard: run it again")
                                  .arg(namedIn(taken)));
            redo = true;
        }
        if (!taken.damage.isEmpty()) {
            v.problems.append(taken.damage);
            redo = true;
        }
        // An incomplete part's counts and failed files are neither checked nor kept.
        if (!taken.complete) {
            v.problems.append(QStringLiteral("%1 is incomplete: it ends before its last record "
                                             "(stopped, or still running)")
                                  .arg(namedIn(taken)));
            again.add(index);
            continue;
        }
        // With 10 files and shard 3/4, expected is 2. records is the number of addresses counted
        // in the first reading.
        const int64_t expected = shardFileCount(taken.start.files, shard);
        if (taken.last.filesRead != expected || taken.last.addresses != taken.records) {
            v.problems.append(QStringLiteral("%1 does not hold what its last record counts (%2 of "
                                             "%3 files, %4 addresses where %5 are)")
                                  .arg(namedIn(taken), num(taken.last.filesRead), num(expected),
                                       num(taken.last.addresses), num(taken.records)));
            redo = true;
        }
        // Only the first failed file that the shard does not read is named.
        for (const FailedFile& f : taken.last.failed) {
            if (!shard.takes(f.file) || f.file > taken.start.files) {
                v.problems.append(
                    QStringLiteral("%1 names a failed file %2, which it does not read")
                        .arg(namedIn(taken), num(f.file)));
                redo = true;
                break;
            }
        }
        if (redo) {
            again.add(index);
        }
        // Failed files are kept even when the shard is to be run again.
        v.failed.append(taken.last.failed);
    }
    // Shards after the last member are lacking too.
    lacking(previous + 1, n);
    // Stable by position, so the reports of one file keep their order.
    std::stable_sort(v.failed.begin(), v.failed.end(),
                     [](const FailedFile& a, const FailedFile& b) { return a.file < b.file; });
    if (!again.empty()) {
        v.runAgain = again.text();
    }
    return v;
}

}  // namespace tsl::cli
