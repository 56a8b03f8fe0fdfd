#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>

// The one progress line shown on a terminal while files are read: files done of total,
// addresses found and an estimate of the time left. It is redrawn in place.
namespace tsl::cli {

class Progress {
public:
    using Clock = std::function<double()>;  // seconds, monotonic
    // The clock used when none is given.
    static double steadySeconds();

    // terminal: the stream the line is drawn on (a terminal).
    explicit Progress(std::FILE* terminal, Clock clock = {});

    // The run starts now: the time left is reckoned from here.
    void start();
    // New figures; the line is redrawn at most a few times a second unless force.
    void update(int done, int total, int64_t addresses, bool force = false);
    // Erases the line, so that something else can be written on the terminal.
    void clear();

    // The line's text after `elapsed` seconds.
    static QString text(int done, int total, int64_t addresses, double elapsed);
    // "about 2 min 05 s left"; empty until a few files are done and a few seconds passed.
    static QString timeLeft(int done, int total, double elapsed);

private:
    std::FILE* terminal_;
    Clock clock_;
    double start_;
    double lastDrawn_ = -1;
    bool shown_ = false;
};

}  // namespace tsl::cli
