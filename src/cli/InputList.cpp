#include "cli/InputList.h"

#include "cli/io/ReadInput.h"
#include "common/FileNames.h"
#include "filelist/AddFolder.h"
#include "filelist/FilePattern.h"
#include "filelist/NormalizePath.h"

#include <cstring>

namespace tsl::cli {

namespace {

// A path that is a folder gives its files; anything else stands for itself (a path that
// names nothing fails when its turn comes, as one failed file).
void addPath(const QString& path, const CliOptions& options, const std::atomic<bool>* stop,
             InputList& list) {
    if (IsDirectory(path)) {
        list.files += filesInFolder(path, options.extensions, stop, &list.refused);
    } else {
        list.files.append(path);
    }
}

}  // namespace

QStringList splitList(const QByteArray& bytes, bool nullSeparated) {
    QStringList paths;
    for (const QByteArray& entry : bytes.split(nullSeparated ? '\0' : '\n')) {
        if (!entry.isEmpty()) {
            paths.append(decodeFileName(entry));
        }
    }
    return paths;
}

QStringList filesInFolder(const QString& folder, const QStringList& extensions,
                          const std::atomic<bool>* stop, QStringList* refused) {
    const WalkYield yield = [stop] { return !(stop && stop->load()); };
    QStringList patterns;
    for (const QString& ext : extensions) {
        patterns.append(QStringLiteral("*.") + ext);
    }
    const WalkRefused onRefused = [refused](const QString& path, int error) {
        if (refused) {
            refused->append(printableFileName(path) + QStringLiteral(": ") +
                            QString::fromLocal8Bit(std::strerror(error)));
        }
    };
    // The window's folder walk and file rule, in its order. The names below the folder add
    // no doubled "/", so the folder's path made plain once makes every path plain.
    return CollectFolderFiles(NormalizePath(folder), patterns, yield, onRefused);
}

InputList buildInputList(const CliOptions& options, const std::atomic<bool>* stop, int wakeFd) {
    InputList list;
    const auto stopped = [&] {
        list.stopped = stop && stop->load();
        return list.stopped;
    };
    for (const QString& path : options.paths) {
        addPath(path, options, stop, list);
        if (stopped()) {
            return list;
        }
    }
    for (const QString& name : options.filesFrom) {
        const InputText in = readInput(name, wakeFd);
        if (in.stopped || stopped()) {
            list.stopped = true;
            return list;
        }
        if (!in.error.isEmpty()) {
            const QString shown =
                name == QLatin1String("-") ? QStringLiteral("standard input") : name;
            list.error = QStringLiteral("cannot read the list %1: %2").arg(shown, in.error);
            return list;
        }
        for (const QString& path : splitList(in.bytes, options.nullSeparated)) {
            addPath(path, options, stop, list);
            if (stopped()) {
                return list;
            }
        }
    }
    return list;
}

}  // namespace tsl::cli
