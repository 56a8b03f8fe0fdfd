# shellcheck shell=bash
# Sourced by the test scripts: their one way to wait for a state, with the one bound that all
# tests wait for at most (kWaitBound in WaitUntil.h beside this file). Generous: on a busy
# 2-core machine the programs and their suites can be starved for long, and the tests are
# about the state reached, not about how soon.
wait_bound=120

# wait_until COMMAND [ARG...]: runs the command until it succeeds, pausing a little longer
# each time, for at most wait_bound seconds (it is run once more when they have passed).
# Fails if it never succeeded.
wait_until() {
    local end=$((SECONDS + wait_bound)) pauses=(0.02 0.05 0.1 0.2) n=0 late
    while :; do
        late=$((SECONDS >= end))
        if "$@"; then
            return 0
        fi
        if [ "$late" = 1 ]; then
            return 1
        fi
        sleep "${pauses[n]}"
        if [ "$n" -lt $((${#pauses[@]} - 1)) ]; then
            n=$((n + 1))
        fi
    done
}

# For the scripts that drive a window under a real X server:

# wait_for_display: waits until the X server xvfb-run started for us takes a client. It has
# said it is ready by then, but twice on a loaded machine a window started at once could not
# open the display; should it never answer, what there is of X servers is said.
wait_for_display() {
    if wait_until xprop -root -len 0 _NET_SUPPORTED >/dev/null 2>&1; then
        return 0
    fi
    echo "the X server on $DISPLAY never took a client (X servers: $(pgrep -a Xvfb | tr '\n' ';'))" >&2
    return 1
}

# first_window NAME-PATTERN: prints the id of a shown window of that name; fails if none is.
first_window() {
    local ids
    ids=$(xdotool search --onlyvisible --name "$1") || return 1
    echo "${ids%%$'\n'*}"
}

# other_window NAME-PATTERN WINDOW: prints the id of a shown window of that name other than
# WINDOW (a message box titled as the main window); fails if none is.
other_window() {
    local ids
    ids=$(xdotool search --onlyvisible --name "$1" | grep -vx "$2") || return 1
    echo "${ids%%$'\n'*}"
}

# gone NAME-PATTERN: no window of that name is shown.
gone() {
    ! xdotool search --onlyvisible --name "$1" >/dev/null
}
