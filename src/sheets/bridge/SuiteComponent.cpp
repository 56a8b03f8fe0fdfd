#include "sheets/bridge/SuiteComponent.h"

#include "common/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tsl::uno {

namespace {

constexpr char kServicesKey[] = "URE_MORE_SERVICES=";

// The suite's own value of the key, as it would expand it (macros and all).
QByteArray suiteServices(const QString& suiteProgramFolder) {
    QFile rc(suiteProgramFolder + QStringLiteral("/fundamentalrc"));
    if (!rc.open(QIODevice::ReadOnly)) {
        return {};
    }
    while (!rc.atEnd()) {
        const QByteArray line = rc.readLine().trimmed();
        if (line.startsWith(kServicesKey)) {
            return line.mid(static_cast<qsizetype>(sizeof(kServicesKey)) - 1);
        }
    }
    return {};
}

}  // namespace

QString readerRegistrationFile() {
    // Beside the program in a build folder, in <libdir>/tessaloom/ once installed.
    return libFile(QStringLiteral("suite-component/tessaloom-reader.components"));
}

QStringList readerRegistrationArguments(const QString& suiteProgramFolder) {
    const QString file = readerRegistrationFile();
    if (!QFileInfo(file).isFile()) {
        return {};
    }
    // A "$" would start a bootstrap macro: keep it encoded like the rest of the URL.
    QByteArray url = QUrl::fromLocalFile(file).toEncoded();
    url.replace("$", "%24");
    QByteArray services = suiteServices(suiteProgramFolder);
    if (!services.isEmpty()) {
        services += ' ';
    }
    services += url;
    return {QStringLiteral("-env:") + QString::fromLatin1(kServicesKey) +
            QString::fromUtf8(services)};
}

}  // namespace tsl::uno
