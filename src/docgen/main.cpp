// Writes the manual pages and shell completions into a folder, at build time:
//   tessaloom-docgen OUTDIR DATE VERSION
#include "docgen/Completions.h"
#include "docgen/ManPages.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Truncates any existing file and writes the text as UTF-8; an open or write failure prints the
// path with Qt's error text and returns false, otherwise the result is whether the flush
// succeeded.
bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "tessaloom-docgen: %s: %s\n", path.toUtf8().constData(),
                     f.errorString().toUtf8().constData());
        return false;
    }
    return f.flush();
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, apart from the 1 used for folder or file failures.
    if (argc != 4) {
        std::fprintf(stderr, "usage: tessaloom-docgen OUTDIR DATE VERSION\n");
        return 2;
    }
    // The folder path is decoded with the local file-name encoding, while the date and version are
    // read as UTF-8.
    const QDir out(QFile::decodeName(argv[1]));
    const QString date = QString::fromUtf8(argv[2]);
    const QString version = QString::fromUtf8(argv[3]);
    // mkpath also makes OUTDIR itself if missing and succeeds when the folder already exists.
    if (!out.mkpath(QStringLiteral("man")) || !out.mkpath(QStringLiteral("completions"))) {
        std::fprintf(stderr, "tessaloom-docgen: cannot make the folders in %s\n", argv[1]);
        return 1;
    }
    using namespace tsl::docgen;
    // The && chain stops at the first failed write, so the files after it are not written.
    const bool ok =
        writeFile(out.filePath(QStringLiteral("man/tessaloom.1")), windowManPage(date, version)) &&
        writeFile(out.filePath(QStringLiteral("man/tessaloom-extract.1")),
                  extractManPage(date, version)) &&
        writeFile(out.filePath(QStringLiteral("completions/tessaloom-extract")),
                  bashCompletion()) &&
        writeFile(out.filePath(QStringLiteral("completions/_tessaloom-extract")),
                  zshCompletion()) &&
        writeFile(out.filePath(QStringLiteral("completions/tessaloom-extract.fish")),
                  fishCompletion());
    return ok ? 0 : 1;
}
