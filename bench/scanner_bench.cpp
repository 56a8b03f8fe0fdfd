// Throughput of the address scanner on a generated corpus of realistic cell texts.
#include "extraction/ExtractEmails.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// utf8Bytes is the total UTF-8 size of all cells; the benchmarks use it as the bytes processed per
// pass.
struct Corpus {
    std::vector<QString> cells;
    int64_t utf8Bytes = 0;
};

// Names, notes, phone numbers and dates, with an address roughly every couple of hundred
// bytes and now and then a long token (a URL, a pasted hash, a run of letters).
const Corpus& corpus() {
    // Built once and shared by every benchmark; the fixed seed makes the corpus the same on every
    // run.
    static const Corpus c = [] {
        Corpus out;
        std::mt19937 rng(20260101);
        const QStringList first = {"Ann",   "Bob",  "Carl", "Dörte", "Émile", "Fatima",   "Gus",
                                   "Hanna", "Ivan", "José", "Kim",   "Lena",  "Mohammed", "Nina"};
        const QStringList last = {"Smith", "Müller", "O'Neil",  "García", "Kowalski", "Nguyen",
                                  "Rossi", "Dubois", "Ivanova", "Tanaka", "Larsen",   "Silva"};
        const QStringList words = {"please",  "call",      "back",       "after",
                                   "meeting", "invoice",   "sent",       "on",
                                   "the",     "order",     "number",     "(urgent)",
                                   "see",     "notes",     "below:",     "Tel.",
                                   "re:",     "follow-up", "2024-03-01", "+49 30 1234567",
                                   "N/A",     "ok,",       "done;",      "Straße",
                                   "Zürich",  "café",      "approx.",    "10%",
                                   "$1,200",  "#42",       "e.g."};
        const QStringList domains = {"example.com", "mail.example.org", "corp.example.net",
                                     "example.co.uk", "sub-domain.example.de"};
        // Picks an element by rng() modulo the list size.
        auto pick = [&](const QStringList& l) {
            return l[static_cast<qsizetype>(rng() % static_cast<unsigned>(l.size()))];
        };
        auto address = [&] {
            const int style = static_cast<int>(rng() % 4);
            const QString local = pick(first).toLower() + (style == 0 ? "." : "_") +
                                  pick(last).toLower().remove('\'') + QString::number(rng() % 5000);
            const QString a = local + "@" + pick(domains);
            switch (style) {
                case 0:
                    return "<" + a + ">";
                case 1:
                    return "mailto:" + a;
                case 2:
                    return a + ".";
                default:
                    return a;
            }
        };
        int64_t sinceAddress = 0;
        // 8 << 20 = 8,388,608 bytes; the last cell can take the total past that.
        while (out.utf8Bytes < (8 << 20)) {
            QString cell;
            // 40 in 100 cells are names, 57 are runs of words, and 3 are long URLs.
            const int kind = static_cast<int>(rng() % 100);
            if (kind < 40) {
                cell = pick(first) + " " + pick(last);
            } else if (kind < 97) {
                const int n = 5 + static_cast<int>(rng() % 40);
                for (int i = 0; i < n; ++i) {
                    cell += pick(words) + (rng() % 17 == 0 ? "\n" : " ");
                }
            } else {
                // The URL tail is 200 to 1,199 letters. Half of these cells end in "?ref=x.y@z",
                // so they contain "@" and reach the scanner in BM_ScanCellsWithAt as well.
                const int n = 200 + static_cast<int>(rng() % 1000);
                cell = "https://files.example.com/";
                for (int i = 0; i < n; ++i) {
                    cell += QChar(u'a' + static_cast<char16_t>(rng() % 26));
                }
                cell += rng() % 2 ? "?ref=x.y@z" : "";
            }
            // This counts UTF-16 units, not bytes. An address is appended once more than 80 to 199
            // of them have built up.
            sinceAddress += cell.size();
            if (sinceAddress > 80 + static_cast<int64_t>(rng() % 120)) {
                cell += (rng() % 2 ? ", " : "\n") + address();
                sinceAddress = 0;
            }
            // Counted after any address is appended, so the total includes it.
            out.utf8Bytes += cell.toUtf8().size();
            out.cells.push_back(cell);
        }
        return out;
    }();
    return c;
}

// Every cell through the scanner.
void BM_ScanEveryCell(benchmark::State& state) {
    const Corpus& c = corpus();
    int64_t found = 0;
    for (auto _ : state) {
        tsl::renewSeenAddresses();
        for (const QString& cell : c.cells) {
            // found adds up over every iteration; dividing by the iteration count below gives a
            // per-pass figure, for example 8,400,000 bytes and 42,000 addresses per pass give 200.
            found += tsl::ExtractEmailToArray(cell).size();
        }
    }
    state.SetBytesProcessed(state.iterations() * c.utf8Bytes);
    state.counters["bytes_per_address"] =
        static_cast<double>(c.utf8Bytes) / (static_cast<double>(found) / state.iterations());
}
BENCHMARK(BM_ScanEveryCell)->Unit(benchmark::kMillisecond);

// What the run does: only cells holding "@" reach the scanner.
void BM_ScanCellsWithAt(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        tsl::renewSeenAddresses();
        for (const QString& cell : c.cells) {
            if (cell.contains(QLatin1Char('@'))) {
                benchmark::DoNotOptimize(tsl::ExtractEmailToArray(cell));
            }
        }
    }
    // The whole corpus is counted even though only some cells are scanned, so the rate can be
    // compared directly with BM_ScanEveryCell.
    state.SetBytesProcessed(state.iterations() * c.utf8Bytes);
}
BENCHMARK(BM_ScanCellsWithAt)->Unit(benchmark::kMillisecond);

// The whole corpus as one cell, with a UI callback as the window passes one.
void BM_ScanOneHugeCell(benchmark::State& state) {
    const Corpus& c = corpus();
    // Built outside the timed loop. The space between cells keeps the end of one cell from merging
    // into the start of the next.
    QString all;
    for (const QString& cell : c.cells) {
        all += cell;
        all += QLatin1Char(' ');
    }
    int64_t calls = 0;
    for (auto _ : state) {
        tsl::renewSeenAddresses();
        benchmark::DoNotOptimize(tsl::ExtractEmailToArray(all, [&] { ++calls; }));
    }
    state.SetBytesProcessed(state.iterations() * c.utf8Bytes);
}
BENCHMARK(BM_ScanOneHugeCell)->Unit(benchmark::kMillisecond);

// The validator alone on a 1 MB token.
void BM_ValidateLongToken(benchmark::State& state) {
    // All of the token is ASCII, so the token.size() used below equals its byte count: 1,048,576 +
    // 12.
    const QString token = QString(1 << 20, QLatin1Char('a')) + QStringLiteral("@example.com");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tsl::IsValidEmail(token));
    }
    state.SetBytesProcessed(state.iterations() * token.size());
}
BENCHMARK(BM_ValidateLongToken)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
