// Our reader inside the suite: one call reads a small file whole, so that a file costs one
// round trip instead of dozens. Offered as com.sun.star.task.XJob: no types of our own.
#include "FileReader.h"

#include "sheets/workbook/ReaderProtocol.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/supportsservice.hxx>

#include <mutex>

namespace tsl::reader {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using ::rtl::OUString;

namespace {

// Offers one FileReader to callers as an XJob, so that each call names its action and arguments as
// named values.
class SheetReaderJob final
    : public ::cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
public:
    explicit SheetReaderJob(const Reference<css::uno::XComponentContext>& context)
        : reader_(context) {}

    // Arguments are matched by name; others are ignored, and one of the wrong type keeps its
    // default. read needs a url: an empty one, like any other action, ends in
    // IllegalArgumentException.
    Any SAL_CALL execute(const Sequence<css::beans::NamedValue>& arguments) override {
        OUString action;
        OUString url;
        sal_Int64 chunkBytes = 0;
        bool deep = false;
        for (const auto& argument : arguments) {
            if (argument.Name.equalsAscii(kAction)) {
                argument.Value >>= action;
            } else if (argument.Name.equalsAscii(kUrl)) {
                argument.Value >>= url;
            } else if (argument.Name.equalsAscii(kChunkBytes)) {
                // chunkBytes stays 0 when absent, which FileReader::read raises to its minimum.
                argument.Value >>= chunkBytes;
            } else if (argument.Name.equalsAscii(kDeep)) {
                argument.Value >>= deep;
            }
        }
        // Calls are taken one at a time, since reader_ keeps one file's state between read and
        // next.
        std::lock_guard lock(mutex_);
        if (action.equalsAscii(kRead) && !url.isEmpty()) {
            return Any(reader_.read(url, chunkBytes, deep));
        }
        if (action.equalsAscii(kNext)) {
            return Any(reader_.next());
        }
        if (action.equalsAscii(kClose)) {
            reader_.close();
            return Any();
        }
        throw css::lang::IllegalArgumentException("Unknown action", *this, 0);
    }

    OUString SAL_CALL getImplementationName() override {
        return OUString::createFromAscii(kImplementationName);
    }
    sal_Bool SAL_CALL supportsService(const OUString& name) override {
        // The name is checked against getSupportedServiceNames, which lists only kServiceName.
        return ::cppu::supportsService(this, name);
    }
    Sequence<OUString> SAL_CALL getSupportedServiceNames() override {
        const OUString name = OUString::createFromAscii(kServiceName);
        return Sequence<OUString>(&name, 1);
    }

private:
    std::mutex mutex_;
    FileReader reader_;
};

}  // namespace

}  // namespace tsl::reader

extern "C" SAL_DLLPUBLIC_EXPORT css::uno::XInterface*
com_brovantis_tessaloom_comp_SheetReader_get_implementation(
    css::uno::XComponentContext* context, const css::uno::Sequence<css::uno::Any>&) {
    // The suite's component loader calls this with its context; acquire hands the new object over
    // with one reference already counted for the caller.
    return ::cppu::acquire(new tsl::reader::SheetReaderJob(context));
}
