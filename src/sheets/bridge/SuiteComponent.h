#pragma once

#include <QString>
#include <QStringList>

namespace tsl::uno {

// The file that registers our reader with the suite: in suite-component/ beside the program,
// or where the program's libraries are installed.
QString readerRegistrationFile();

// What the suite is started with so that it offers our reader: its own list of service
// registrations (from fundamentalrc in its program folder) with ours added. Empty when our
// reader is not there, so that the suite starts as it always does.
QStringList readerRegistrationArguments(const QString& suiteProgramFolder);

}  // namespace tsl::uno
