#pragma once

#include <QString>

namespace tsl {

// How separators behave on a platform. Windows: "\" and a doubled leading separator marks
// a network path. Posix: "/" and a run of leading separators means the root, nothing more.
enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// Undoes the doubled separators that joining a folder and a name can leave: every
// non-overlapping pair of separators becomes one. The leading run becomes exactly two
// separators in Windows style (network path) and exactly one in Posix style.
QString NormalizePath(const QString& path, PathStyle style = kNativePathStyle);

}  // namespace tsl
