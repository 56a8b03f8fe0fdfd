#pragma once

#include "cli/io/Output.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace tsl::test {

// An Output over a temporary file, read back whole.
class CapturedOutput {
public:
    CapturedOutput() : file_(std::tmpfile()), output_(::fileno(file_)) {}
    ~CapturedOutput() { std::fclose(file_); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    cli::Output& output() { return output_; }
    std::string text() const {
        std::string s;
        char buf[4096];
        off_t at = 0;
        ssize_t n = 0;
        while ((n = ::pread(::fileno(file_), buf, sizeof buf, at)) > 0) {
            s.append(buf, static_cast<size_t>(n));
            at += n;
        }
        return s;
    }

private:
    std::FILE* file_;
    cli::Output output_;
};

// The text written to a FILE* (stats, progress), read back whole.
inline std::string readBack(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        s.append(buf, n);
    }
    return s;
}

}  // namespace tsl::test
