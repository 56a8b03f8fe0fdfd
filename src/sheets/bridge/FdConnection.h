#pragma once

#include <com/sun/star/connection/XConnection.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ustring.hxx>

#include <atomic>
#include <mutex>

namespace tsl::uno {

// A connected stream socket as a bridge's connection: what the suite's pipe connector would
// hand the bridge, for a socket we connected, and checked, ourselves.
class FdConnection : public ::cppu::WeakImplHelper1<::com::sun::star::connection::XConnection> {
public:
    // Takes fd over; it is closed when the last reference goes.
    FdConnection(int fd, const ::rtl::OUString& description);
    ~FdConnection() override;

    // Waits until count bytes came or the stream ended; fewer only at its end.
    sal_Int32 SAL_CALL read(::com::sun::star::uno::Sequence<sal_Int8>& bytes,
                            sal_Int32 count) override;
    void SAL_CALL write(const ::com::sun::star::uno::Sequence<sal_Int8>& bytes) override;
    void SAL_CALL flush() override;
    // Wakes a reader waiting in read(). The descriptor itself is closed only on destruction,
    // so that its number, once reused by another open, is never read from or written to.
    void SAL_CALL close() override;
    ::rtl::OUString SAL_CALL getDescription() override;

private:
    const int fd_;
    const ::rtl::OUString description_;
    std::atomic<bool> closed_ = false;
    std::mutex writing_;
};

}  // namespace tsl::uno
