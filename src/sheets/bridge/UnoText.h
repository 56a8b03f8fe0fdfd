/*
 * Qt and UNO strings both hold UTF-16 code units, so each conversion passes the units and their
 * length as they are.
 */
#pragma once

#include <QString>

#include <rtl/ustring.hxx>

namespace tsl::uno {

using ::rtl::OUString;

inline OUString toOUString(const QString& s) {
    return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}

inline QString toQString(const OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

}  // namespace tsl::uno
