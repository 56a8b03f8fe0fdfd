/*
 * Presents a connected stream socket as a bridge connection. read loops on recv until the
 * requested count arrives or the stream ends, and write loops on send until every byte is out,
 * with writers serialised by a mutex. close only sets an atomic flag and shuts the socket down,
 * which ends a blocked read with what it has; the descriptor itself is released in the destructor.
 */
#include "sheets/bridge/FdConnection.h"

#include <com/sun/star/io/IOException.hpp>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace tsl::uno {

namespace css = ::com::sun::star;
using ::rtl::OUString;

namespace {

// Builds an IOException naming the failing call and the system's text for the error, such as
// "recv: Connection reset by peer".
css::io::IOException failure(const char* what, int error) {
    return css::io::IOException(OUString::createFromAscii(what) + ": " +
                                OUString::createFromAscii(std::strerror(error)));
}

}  // namespace

FdConnection::FdConnection(int fd, const OUString& description)
    : fd_(fd), description_(description) {}

FdConnection::~FdConnection() {
    ::close(fd_);
}

sal_Int32 FdConnection::read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count) {
    if (closed_) {
        throw css::io::IOException("The connection is closed.");
    }
    if (count < 0) {
        throw css::io::IOException("A negative number of bytes to read.");
    }
    // The sequence is sized to count first so recv fills its buffer directly; a short read shrinks
    // it again afterwards.
    if (bytes.getLength() != count) {
        bytes.realloc(count);
    }
    sal_Int8* data = bytes.getArray();
    sal_Int32 got = 0;
    while (got < count) {
        const ssize_t n = ::recv(fd_, data + got, static_cast<size_t>(count - got), 0);
        if (n > 0) {
            got += static_cast<sal_Int32>(n);
        } else if (n == 0) {
            break;  // the other side is gone, or close() shut the socket down
        } else if (errno != EINTR) {
            // An error after close() has set the flag ends the read like the end of the stream
            // instead of throwing.
            if (closed_) {
                break;
            }
            throw failure("recv", errno);
        }
    }
    // For example, count 100 with the stream ending after 60 bytes cuts the sequence to 60 and
    // returns 60.
    if (got < count) {
        bytes.realloc(got);
    }
    return got;
}

void FdConnection::write(const css::uno::Sequence<sal_Int8>& bytes) {
    // The lock is held for the whole loop, so two writers' bytes never interleave on the stream.
    std::lock_guard lock(writing_);
    if (closed_) {
        throw css::io::IOException("The connection is closed.");
    }
    const sal_Int8* data = bytes.getConstArray();
    size_t left = static_cast<size_t>(bytes.getLength());
    while (left > 0) {
        // A suite gone mid-call fails the call, never the program with SIGPIPE.
        const ssize_t n = ::send(fd_, data, left, MSG_NOSIGNAL);
        // send may take only part of the buffer, so the loop advances by n and sends the rest;
        // EINTR retries without advancing.
        if (n >= 0) {
            data += n;
            left -= static_cast<size_t>(n);
        } else if (errno != EINTR) {
            throw failure("send", errno);
        }
    }
}

void FdConnection::flush() {}

void FdConnection::close() {
    // exchange lets only the first close() shut the socket down, however many threads call it.
    if (!closed_.exchange(true)) {
        ::shutdown(fd_, SHUT_RDWR);
    }
}

OUString FdConnection::getDescription() {
    return description_;
}

}  // namespace tsl::uno
