// The signals that end a run: the terminal closed (SIGHUP), Ctrl+C (SIGINT),
// a request to terminate (SIGTERM). Each asks the program to quit, so it
// unwinds to run() and ends with 128 + the signal's number.
#include <csignal>

#include "platform/backend.h"

namespace platform::detail {
namespace {

constexpr int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM};

volatile std::sig_atomic_t caught = 0;
struct sigaction ours {};
// The handler SDL installs on SIGTERM (none without a window): it turns the
// signal into a quit event at the next look for events, and the signal itself
// breaks SDL's wait for X events, so calling it wakes the window's wait.
void (*window_waker)(int) = nullptr;

void on_end_signal(int signal) {
    if (caught == 0) caught = signal;
    if (window_waker != nullptr) {
        window_waker(SIGTERM);
        sigaction(SIGTERM, &ours, nullptr);  // the waker puts itself back on SIGTERM
    }
}

}  // namespace

void catch_end_signals() {
    caught = 0;
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    const bool waker = before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN &&
                       before.sa_handler != on_end_signal && (before.sa_flags & SA_SIGINFO) == 0;
    window_waker = waker ? before.sa_handler : nullptr;
    ours.sa_handler = on_end_signal;
    sigemptyset(&ours.sa_mask);
    for (const int signal : kEndSignals) sigaddset(&ours.sa_mask, signal);
    ours.sa_flags = 0;  // no SA_RESTART: a blocking wait returns
    for (const int signal : kEndSignals) sigaction(signal, &ours, nullptr);
}

void release_end_signals() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (const int signal : kEndSignals) sigaction(signal, &standard, nullptr);
    window_waker = nullptr;
    caught = 0;
}

int caught_end_signal() { return caught; }

}  // namespace platform::detail
