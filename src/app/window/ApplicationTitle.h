#pragma once

#include <QString>

namespace tsl {

inline constexpr const char* kProductName = "Tessaloom";
inline constexpr int kMaxApplicationTitle = 40;

// The title of the program's boxes, made from the product name: the last word is cut off,
// and cut again while the text is longer than 40 characters. A one-word name is kept as
// it is (cut to 40 characters if longer).
QString ApplicationTitleFrom(const QString& productName);

}  // namespace tsl
