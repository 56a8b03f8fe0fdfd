#include "cli/shards/ShardRecords.h"

#include "extraction/PlaceName.h"

#include <QCryptographicHash>
#include <QFile>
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

QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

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

bool count32(const QJsonValue& v, double first, int& out) {
    int64_t n = 0;
    if (!count(v, first, n) || n > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

bool parseName(const QJsonValue& v, Shard& shard) {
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

// A whole number from first up to the limit of a 32-bit count.
bool wholeNumber(const QJsonValue& v, int64_t first, int32_t& out) {
    if (!v.isDouble()) {
        return false;
    }
    const double d = v.toDouble();
    if (d != std::floor(d) || d < static_cast<double>(first) ||
        d > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    out = static_cast<int32_t>(d);
    return true;
}

}  // namespace

bool parseJsonlRecord(const QByteArray& line, FoundRecord& record) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    const QJsonObject o = doc.object();
    const QJsonValue address = o.value(QStringLiteral("address"));
    const QJsonValue path = o.value(QStringLiteral("path"));
    const QJsonValue sheetName = o.value(QStringLiteral("sheet_name"));
    if (!address.isString() || address.toString().isEmpty() || !path.isString() ||
        !sheetName.isString()) {
        return false;
    }
    int32_t file = 0;
    int32_t sheet = 0;
    int32_t row = 0;
    int32_t column = 0;
    if (!wholeNumber(o.value(QStringLiteral("file")), 1, file) ||
        !wholeNumber(o.value(QStringLiteral("sheet")), 1, sheet)) {
        return false;
    }
    // Outputs made before "where" existed hold cell texts only.
    Place place = Place::Cell;
    const QJsonValue where = o.value(QStringLiteral("where"));
    if (!where.isUndefined() && !(where.isString() && placeFromName(where.toString(), place))) {
        return false;
    }
    const QJsonValue rowValue = o.value(QStringLiteral("row"));
    const QJsonValue columnValue = o.value(QStringLiteral("column"));
    if (place != Place::Cell && rowValue.isNull() && columnValue.isNull()) {
        row = column = 0;  // in no cell: a header, a footer, a shape on the page
    } else if (!wholeNumber(rowValue, 1, row) || !wholeNumber(columnValue, 1, column)) {
        return false;
    }
    record.address = address.toString();
    record.where.file = file;
    record.where.path = path.toString();
    record.where.sheet = sheet - 1;
    record.where.sheetName = sheetName.toString();
    record.where.row = row - 1;
    record.where.column = column - 1;
    record.where.place = place;
    return true;
}

int failedFiles(const ShardEnd& end) {
    QSet<int> files;
    for (const FailedFile& f : end.failed) {
        files.insert(f.file);
    }
    return static_cast<int>(files.size());
}

QList<int> shardPositions(int count, const Shard& shard) {
    QList<int> positions;
    for (int p = shard.index; p <= count; p += shard.count) {
        positions.append(p);
    }
    return positions;
}

QString shardName(const Shard& shard) {
    return QStringLiteral("%1/%2").arg(shard.index).arg(shard.count);
}

QString listDigest(const QStringList& files) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& f : files) {
        hash.addData(QFile::encodeName(f));
        hash.addData(QByteArrayView("\0", 1));
    }
    return QStringLiteral("sha256:") + QString::fromLatin1(hash.result().toHex());
}

QByteArray shardStartRecord(const ShardStart& start) {
    return compact(QJsonObject{
        {kShard, shardName(start.shard)},
        {kFiles, start.files},
        {kList, start.list},
    });
}

QByteArray shardEndRecord(const ShardEnd& end) {
    QJsonArray failed;
    for (const FailedFile& f : end.failed) {
        failed.append(QJsonObject{{kFile, f.file}, {kMessage, f.message}});
    }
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
    if (!shardObject(line, o, start.shard) || o.contains(kComplete) ||
        !count32(o.value(kFiles), 0, start.files) || !o.value(kList).isString()) {
        return false;
    }
    start.list = o.value(kList).toString();
    return !start.list.isEmpty();
}

bool parseShardEnd(const QByteArray& line, ShardEnd& end) {
    QJsonObject o;
    if (!shardObject(line, o, end.shard) || o.value(kComplete) != QJsonValue(true) ||
        !count32(o.value(kFilesRead), 0, end.filesRead) ||
        !count(o.value(kAddresses), 0, end.addresses) || !o.value(kFailed).isArray()) {
        return false;
    }
    end.failed.clear();
    for (const QJsonValue& v : o.value(kFailed).toArray()) {
        const QJsonObject f = v.toObject();
        FailedFile failed;
        if (!count32(f.value(kFile), 1, failed.file) || !f.value(kMessage).isString()) {
            return false;
        }
        failed.message = f.value(kMessage).toString();
        end.failed.append(failed);
    }
    int failedCount = 0;
    return count32(o.value(kFilesFailed), 0, failedCount) && failedCount == failedFiles(end);
}

}  // namespace tsl::cli
