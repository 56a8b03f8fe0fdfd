/*
 * Writes a result list as one UTF-8 block ending in a newline, flushed at once; ["a","b"] gives
 * "a,b\n" or "a\nb\n".
 */
#include "cli/Output.h"

namespace tsl::cli {

void printResults(const QStringList& results, bool comma, std::FILE* out) {
    if (results.isEmpty()) {
        return;
    }
    const QByteArray text = comma ? results.join(QLatin1Char(',')).toUtf8() + '\n'
                                  : results.join(QLatin1Char('\n')).toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out);
    std::fflush(out);
}

}  // namespace tsl::cli
