/*
 * Writes and reads the two records of a shard's jsonl that are not addresses, using Qt's JSON
 * classes and checking every field's type and range on reading, so a damaged or foreign line is
 * refused rather than half read. The same helpers give a shard's share of the list (positions
 * index, index + count, and so on), the list digest, and an address line as a FoundRecord through
 * readRecordLine. Writing and parsing agree on files_failed: it is written as the number of
 * distinct failed files, and parsing requires that it match the failed list.
 */
#include "cli/shards/ShardRecords.h"

#include "cli/shards/RecordLine.h"
#include "common/FileNames.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace tsl::cli {

namespace {

const QString kShard = QStringLiteral("shard");
const QString kFiles = QStringLiteral("files");
const QString kList = QStringLiteral("list");
const QString kComplete = QStringLiteral("complete");
const QString kFilesRead = QStringLiteral("files_read");
const QString kFilesFailed = QStringLiteral("files_failed");
const QString kAddresses = QStringLiteral("addresses");
const QString kFailed = QStringLiteral("failed");
const QString kFile = QStringLiteral("file");
const QString kMessage = QStringLiteral("message");
const QString kVersion = QStringLiteral("version");
const QString kDeep = QStringLiteral("deep");
const QString kInternational = QStringLiteral("international");
const QString kKinds = QStringLiteral("kinds");

QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// Refuses non-numbers, fractions, values below first and values above 2^53, beyond which a double
// skips whole numbers; 3.0 gives 3, and 3.5 is refused.
bool count(const QJsonValue& v, double first, int64_t& out) {
    if (!v.isDouble()) {
        return false;
    }
    const double d = v.toDouble();
    // Whole numbers a double holds exactly.
    if (d != std::floor(d) || d < first || d > 9007199254740992.0) {
        return false;
    }
    out = static_cast<int64_t>(d);
    return true;
}

// Like count, but also capped at the int range.
bool count32(const QJsonValue& v, double first, int& out) {
    int64_t n = 0;
    if (!count(v, first, n) || n > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

bool parseName(const QJsonValue& v, Shard& shard) {
    // K and N have one to nine digits and no leading zero, so both fit an int. "3/8" is read;
    // "0/8" and "03/8" are refused, and "9/8" is refused by the K <= N check below.
    static const QRegularExpression pattern(QStringLiteral(R"(^([1-9]\d{0,8})/([1-9]\d{0,8})$)"));
    const auto m = pattern.match(v.toString());
    if (!v.isString() || !m.hasMatch()) {
        return false;
    }
    shard.index = m.captured(1).toInt();
    shard.count = m.captured(2).toInt();
    return shard.index <= shard.count;
}

// An object with a "shard" name and no "address": one of ours.
bool shardObject(const QByteArray& line, QJsonObject& o, Shard& shard) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    o = doc.object();
    return !o.contains(QStringLiteral("address")) && parseName(o.value(kShard), shard);
}

}  // namespace

bool parseJsonlRecord(const QByteArray& line, FoundRecord& record) {
    RecordLine r;
    if (!readRecordLine(line, r)) {
        return false;
    }
    record.address = r.address.decode();
    record.where = r.where();
    return true;
}

int failedFiles(const ShardEnd& end) {
    // A file with two reports counts once.
    QSet<int> files;
    for (const FailedFile& f : end.failed) {
        files.insert(f.file);
    }
    return static_cast<int>(files.size());
}

int64_t shardFileCount(int64_t count, const Shard& shard) {
    // Round robin over positions index, index + count, and so on up to count. With count 10 and
    // shard 3/4, (10 - 3) / 4 + 1 = 2, for positions 3 and 7; a list shorter than index gives 0.
    return count >= shard.index ? (count - shard.index) / shard.count + 1 : 0;
}

QStringList ShardMake::readKinds(const QStringList& extensions) {
    QStringList kinds;
    // Case-folding, sorting and removeDuplicates make "XLSX" and "xlsx" one kind and the order
    // given irrelevant, so ShardMake compares kinds as a set.
    for (const QString& e : extensions) {
        kinds.append(e.toCaseFolded());
    }
    kinds.sort();
    kinds.removeDuplicates();
    return kinds;
}

QList<int> shardPositions(int count, const Shard& shard) {
    QList<int> positions;
    for (int p = shard.index; p <= count; p += shard.count) {
        positions.append(p);
    }
    return positions;
}

QString shardName(const Shard& shard) {
    return QString::number(shard.index) + QLatin1Char('/') + QString::number(shard.count);
}

QString listDigest(const QStringList& files) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& f : files) {
        // The name's own bytes: two lists that differ in any byte differ here.
        hash.addData(encodeFileName(f));
        // The NUL ends each name, so the lists "ab","c" and "a","bc" give different digests.
        hash.addData(QByteArrayView("\0", 1));
    }
    return QStringLiteral("sha256:") + QString::fromLatin1(hash.result().toHex());
}

QByteArray shardStartRecord(const ShardStart& start) {
    QJsonObject o{
        {kShard, shardName(start.shard)},
        {kFiles, start.files},
        {kList, start.list},
    };
    // Without known, the make keys are left out, and parseShardStart reads such a record back as
    // unknown.
    if (start.make.known) {
        o.insert(kVersion, start.make.version);
        o.insert(kDeep, start.make.deep);
        o.insert(kInternational, start.make.international);
        o.insert(kKinds, QJsonArray::fromStringList(start.make.kinds));
    }
    return compact(o);
}

QByteArray shardEndRecord(const ShardEnd& end) {
    QJsonArray failed;
    for (const FailedFile& f : end.failed) {
        failed.append(QJsonObject{{kFile, f.file}, {kMessage, f.message}});
    }
    // files_failed counts distinct files, which parseShardEnd checks against the failed list.
    return compact(QJsonObject{
        {kShard, shardName(end.shard)},
        {kComplete, true},
        {kFilesRead, end.filesRead},
        {kFilesFailed, failedFiles(end)},
        {kAddresses, static_cast<qint64>(end.addresses)},
        {kFailed, failed},
    });
}

bool parseShardStart(const QByteArray& line, ShardStart& start) {
    QJsonObject o;
    // A record with complete is an end record and is refused here, so the two kinds never get
    // mixed up.
    if (!shardObject(line, o, start.shard) || o.contains(kComplete) ||
        !count32(o.value(kFiles), 0, start.files) || !o.value(kList).isString()) {
        return false;
    }
    start.list = o.value(kList).toString();
    if (start.list.isEmpty()) {
        return false;
    }
    // A record without a version comes from a tool that did not say how a shard was made.
    start.make = ShardMake{};
    if (!o.contains(kVersion)) {
        // Version and kinds are cleared so that every unknown make compares equal under
        // operator==, whatever the running tool's defaults.
        start.make.known = false;
        start.make.version.clear();
        start.make.kinds.clear();
        return true;
    }
    const QJsonValue kinds = o.value(kKinds);
    if (!o.value(kVersion).isString() || !o.value(kDeep).isBool() ||
        !o.value(kInternational).isBool() || !kinds.isArray()) {
        return false;
    }
    start.make.version = o.value(kVersion).toString();
    start.make.deep = o.value(kDeep).toBool();
    start.make.international = o.value(kInternational).toBool();
    start.make.kinds.clear();
    // Kinds are kept as written, not passed through readKinds again.
    for (const QJsonValue& k : kinds.toArray()) {
        if (!k.isString()) {
            return false;
        }
        start.make.kinds.append(k.toString());
    }
    return true;
}

bool parseShardEnd(const QByteArray& line, ShardEnd& end) {
    QJsonObject o;
    // complete must be exactly true, not merely present.
    if (!shardObject(line, o, end.shard) || o.value(kComplete) != QJsonValue(true) ||
        !count32(o.value(kFilesRead), 0, end.filesRead) ||
        !count(o.value(kAddresses), 0, end.addresses) || !o.value(kFailed).isArray()) {
        return false;
    }
    end.failed.clear();
    for (const QJsonValue& v : o.value(kFailed).toArray()) {
        // A non-object gives an empty object, whose missing file then fails count32 below.
        const QJsonObject f = v.toObject();
        FailedFile failed;
        if (!count32(f.value(kFile), 1, failed.file) || !f.value(kMessage).isString()) {
            return false;
        }
        failed.message = f.value(kMessage).toString();
        end.failed.append(failed);
    }
    int failedCount = 0;
    // For example, a failed list holding two reports of file 4 and one of file 9 needs
    // files_failed 2.
    return count32(o.value(kFilesFailed), 0, failedCount) && failedCount == failedFiles(end);
}

}  // namespace tsl::cli
