#pragma once

#include <QString>

namespace tsl {

// The suite's real binary (soffice.bin), so that the process we start is the one we
// end: killing the "soffice" wrapper script would leave the real process running.
// Looks at the environment variable TESSALOOM_SOFFICE, then the setting "OfficePath",
// then PATH, then the usual install folders. Empty when nothing usable is found.
QString locateSuiteBinary();

// What the user named as the suite (TESSALOOM_SOFFICE, else the setting "OfficePath"), with
// where it was named; empty when neither is set.
QString namedSuite(QString* namedIn = nullptr);

// Given a named file (soffice.bin, or the soffice wrapper / a link to it), the binary
// to start. Empty when the name leads to no executable file.
QString suiteBinaryFor(const QString& named);

}  // namespace tsl
