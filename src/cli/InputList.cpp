#include "cli/InputList.h"

#include "cli/io/ReadInput.h"
#include "common/FileNames.h"
#include "filelist/AddFolder.h"
#include "filelist/FilePattern.h"
#include "filelist/NormalizePath.h"

#include <QFile>

#include <algorithm>

namespace tsl::cli {

namespace {

bool matchesAny(const QString& name, const QStringList& patterns) {
    for (const QString& pattern : patterns) {
        if (MatchesPattern(name, pattern)) {
            return true;
        }
    }
    return false;
}

// A path that is a folder gives its files; anything else stands for itself (a path that
// names nothing fails when its turn comes, as one failed file).
void addPath(const QString& path, const CliOptions& options, const std::atomic<bool>* stop,
             QStringList& files) {
    if (IsDirectory(path)) {
        files += filesInFolder(path, options.extensions, stop);
    } else {
        files.append(path);
    }
}

// A path's folders and name as the file system holds them, for comparing byte by byte.
QList<QByteArray> components(const QString& path) {
    QList<QByteArray> parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        parts.append(QFile::encodeName(part));
    }
    return parts;
}

}  // namespace

void sortFolderListing(QStringList& files) {
    QList<std::pair<QList<QByteArray>, QString>> keyed;
    keyed.reserve(files.size());
    for (const QString& f : std::as_const(files)) {
        keyed.append({components(f), f});
    }
    // Shallower first (a folder's own files before those below it); within a level, folder
    // by folder and name by name.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.size() != b.first.size()) {
            return a.first.size() < b.first.size();
        }
        return a.first < b.first;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i) {
        files[i] = keyed[i].second;
    }
}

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
                          const std::atomic<bool>* stop) {
    const WalkYield yield = [stop] { return !(stop && stop->load()); };
    QStringList patterns;
    for (const QString& ext : extensions) {
        patterns.append(QStringLiteral("*.") + ext);
    }
    // The window's folder walk and file rule; the extensions are picked from what it lists.
    QStringList files;
    for (const QString& path : CollectFolderFiles(folder, QStringLiteral("*.*"), yield)) {
        if (matchesAny(path.section(QLatin1Char('/'), -1), patterns)) {
            files.append(NormalizePath(path));
        }
    }
    sortFolderListing(files);
    return files;
}

InputList buildInputList(const CliOptions& options, const std::atomic<bool>* stop, int wakeFd) {
    InputList list;
    const auto stopped = [&] {
        list.stopped = stop && stop->load();
        return list.stopped;
    };
    for (const QString& path : options.paths) {
        addPath(path, options, stop, list.files);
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
            addPath(path, options, stop, list.files);
            if (stopped()) {
                return list;
            }
        }
    }
    return list;
}

}  // namespace tsl::cli
