#include "results/RecordsFile.h"

#include "common/ErrorReport.h"

#include <QSaveFile>

namespace tsl {

namespace {

// Unbuffered, looping over short writes (a buffered QSaveFile that meets a full disk can drop
// the tail and still commit); after the first failure nothing more is written.
class SaveFileSink final : public RecordSink {
public:
    explicit SaveFileSink(QSaveFile& file) : file_(file) {}

    bool write(const QByteArray& bytes) override {
        qint64 done = 0;
        while (error_.isEmpty() && done < bytes.size()) {
            const qint64 n = file_.write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0) {
                error_ = file_.errorString();
            }
            done += n;
        }
        return error_.isEmpty();
    }
    void throwIfFailed() const {
        if (!error_.isEmpty()) {
            throw Error(error_);
        }
    }

private:
    QSaveFile& file_;
    QString error_;
};

}  // namespace

bool WriteRecordsFile(Trap& trap, int line, const QString& path, RecordFormat format,
                      const QList<PlacedAddress>& results, const LetUiThrough& letUiThrough) {
    // Dropping the object without commit() discards the temporary file.
    QSaveFile file(path);
    SaveFileSink sink(file);
    const auto writer = makeRecordWriter(format, sink);
    bool goOn = true;
    const bool written = trap.step(line, [&] {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            throw Error(file.errorString());
        }
        writer->begin();
        for (const PlacedAddress& r : results) {
            if (letUiThrough && !letUiThrough()) {
                goOn = false;
                return;
            }
            writer->record(r.address, r.where);
            sink.throwIfFailed();
        }
        writer->end();
        sink.throwIfFailed();
        if (!file.commit()) {
            throw Error(file.errorString());
        }
    });
    return written && goOn;
}

}  // namespace tsl
