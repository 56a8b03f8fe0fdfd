#pragma once

#include <QStringList>

#include <cstdio>

namespace tsl::cli {

// The results on out: one per line, or one comma-delimited line. Nothing for no results.
void printResults(const QStringList& results, bool comma, std::FILE* out);

}  // namespace tsl::cli
