/*
 * Drives the reader that runs inside the suite through its XJob interface. create asks the session
 * for the service and gives null when it cannot be had; call packs an action and its named
 * arguments and turns a SuiteError into a ReadFailure carrying the given step label. read stages
 * the file, sends the read action, then loops: each answer's records go to the sink, and a "more"
 * state asks for the next chunk. A reading abandoned midway is closed in the suite, ignoring any
 * failure of that close.
 */
#include "sheets/bridge/InSuiteReader.h"

#include "sheets/OfficeSuite.h"
#include "sheets/bridge/RemoteDocument.h"
#include "sheets/bridge/WirePlace.h"
#include "sheets/workbook/ReaderProtocol.h"

#include <com/sun/star/beans/NamedValue.hpp>

#include <iterator>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;

namespace {

// Pairs an ASCII name with a value as one job argument.
css::beans::NamedValue named(const char* name, const Any& value) {
    return css::beans::NamedValue(OUString::createFromAscii(name), value);
}

// Extracts element index as T; an index past the end, or an element holding another type, leaves
// the value-initialised T.
template <class T>
T item(const Sequence<Any>& items, sal_Int32 index) {
    T value{};
    if (index < items.getLength()) {
        items[index] >>= value;
    }
    return value;
}

// Hands over one answer's records, in order; sheets named after the copy the suite read take
// the user's file's name.
void handOver(const Sequence<Any>& records, ReadSink& sink, const StagedFile* staged) {
    // Reused across cell records so its capacity carries over from one chunk to the next.
    std::vector<CellText> cells;
    for (const Any& recordAny : records) {
        Sequence<Any> record;
        recordAny >>= record;
        // Element 0 is the kind: a sheet record carries index and name, a cells record carries
        // parallel rows, columns and texts, a count and optional places; other kinds are skipped.
        const auto kind = item<sal_Int32>(record, 0);
        if (kind == reader::kSheetRecord) {
            const auto index = item<sal_Int32>(record, 1);
            const QString name = toQString(item<OUString>(record, 2));
            sink.sheetStarted(index, staged ? staged->sheetName(index, name) : name);
        } else if (kind == reader::kCellsRecord) {
            const auto rows = item<Sequence<sal_Int32>>(record, 1);
            const auto columns = item<Sequence<sal_Int32>>(record, 2);
            const auto texts = item<Sequence<OUString>>(record, 3);
            const auto count = item<sal_Int64>(record, 4);
            const auto places = item<Sequence<sal_Int32>>(record, 5);
            // The parallel arrays are cut to the shortest, so 5 rows, 5 columns and 4 texts give 4
            // cells; cells beyond the places array keep their default place.
            const sal_Int32 n =
                std::min({rows.getLength(), columns.getLength(), texts.getLength()});
            cells.clear();
            cells.reserve(static_cast<std::size_t>(n));
            for (sal_Int32 k = 0; k < n; ++k) {
                cells.push_back(CellText{rows[k], columns[k], toQString(texts[k])});
                if (k < places.getLength()) {
                    cells.back().place = placeFromWire(places[k]);
                }
            }
            // count is passed on as the suite sent it, apart from the number of cells built here.
            sink.cellsRead(cells, count);
        }
    }
}

}  // namespace

std::unique_ptr<InSuiteReader> InSuiteReader::create(std::shared_ptr<Session> session) {
    Reference<css::task::XJob> job;
    try {
        // The lookup goes through session->call like every suite access; a SuiteError leaves job
        // empty, which is then reported as null.
        job = session->call([&] {
            return Reference<css::task::XJob>(
                session->serviceManager()->createInstanceWithContext(
                    OUString::createFromAscii(reader::kServiceName), session->remote()),
                UNO_QUERY);
        });
    } catch (const SuiteError&) {
        // The suite could not load it: we read the other way.
    }
    if (!job.is()) {
        return nullptr;
    }
    return std::make_unique<InSuiteReader>(std::move(session), std::move(job));
}

InSuiteReader::InSuiteReader(std::shared_ptr<Session> session, Reference<css::task::XJob> job)
    : session_(std::move(session)), job_(std::move(job)) {}

Sequence<Any> InSuiteReader::call(const char* action, const OUString& url, int line, bool deep) {
    std::vector<css::beans::NamedValue> arguments = {
        named(reader::kAction, Any(OUString::createFromAscii(action)))};
    // Without a URL, as for the next and close actions, only the action name is sent.
    if (!url.isEmpty()) {
        arguments.push_back(named(reader::kUrl, Any(url)));
        arguments.push_back(named(reader::kChunkBytes, Any(sal_Int64{kBlockTextBudgetBytes})));
        if (deep) {
            arguments.push_back(named(reader::kDeep, Any(true)));
        }
    }
    const Sequence<css::beans::NamedValue> args(arguments.data(),
                                                static_cast<sal_Int32>(arguments.size()));
    try {
        Sequence<Any> answer;
        // If the job returns something other than a sequence of Any, answer stays empty and every
        // item read from it takes its default.
        session_->call([&] { job_->execute(args) >>= answer; });
        return answer;
    } catch (const SuiteError& e) {
        throw ReadFailure(line, QString::fromUtf8(e.what()));
    }
}

// Skips the call once the session is dead and swallows any error, since it runs while ReadStopped
// or another exception is about to leave read().
void InSuiteReader::closeQuietly() noexcept {
    try {
        if (!session_->dead()) {
            call(reader::kClose, OUString(), 156);
        }
    } catch (...) {
    }
}

bool InSuiteReader::read(const QString& path, ReadSink& sink) {
    // The suite reads its copy for as long as this reading lasts.
    SuiteInput input;
    // input stays in scope for the whole loop, so the staged copy lives until the suite has
    // finished with it.
    try {
        input = suiteInputFor(*session_, path);
    } catch (const SuiteError& e) {
        throw ReadFailure(122, QString::fromUtf8(e.what()));
    }
    Sequence<Any> answer = call(reader::kRead, input.url, 122, sink.wantsDeepContent());
    for (;;) {
        // Element 0 of an answer is the state, 1 the records, 2 an error's step label and 3 the
        // suite's message.
        const auto state = item<sal_Int32>(answer, 0);
        try {
            handOver(item<Sequence<Any>>(answer, 1), sink, input.staged.get());
        } catch (...) {
            // A failure in the sink while the suite still holds chunks sends a close before
            // rethrowing; in other states no close is sent.
            if (state == reader::kMore) {
                closeQuietly();
            }
            throw;
        }
        switch (state) {
            case reader::kMore:
                // A stop is only noticed between chunks, after the current chunk has been handed
                // over.
                if (sink.stopRequested()) {
                    closeQuietly();
                    throw ReadStopped{};
                }
                answer = call(reader::kNext, OUString(), 136);
                continue;
            case reader::kDone:
                return true;
            case reader::kNotHandled:
                return false;
            // The partly read records have already gone to the sink above; the failure then
            // carries label 122.
            case reader::kPartly:
                throw ReadFailure(122, suiteMessageText(item<OUString>(answer, 3)));
            // Any other state is a failure with the suite's own label, and a generic message when
            // the suite gave none.
            default: {
                const QString message = suiteMessageText(item<OUString>(answer, 3));
                throw ReadFailure(item<sal_Int32>(answer, 2),
                                  message.isEmpty()
                                      ? QStringLiteral("The office suite reported an error.")
                                      : message);
            }
        }
    }
}

}  // namespace tsl::uno
