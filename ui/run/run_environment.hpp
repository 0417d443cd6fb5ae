// SPDX-License-Identifier: MIT
#pragma once
// What a run takes from its surroundings rather than from globals: its
// clock and moments, how it leaves the program, how its thread is made, and
// the registry of the run under way. The program has one (programRuns());
// a test may hand a run one of its own, or change the program's.

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace anshou {

// The moments a run acts on, for tests that drive the clock themselves.
struct RunTiming {
    std::chrono::milliseconds dialogDelay{500};     // a shorter run shows no dialog
    std::chrono::milliseconds timeLeftAfter{3000};  // the estimate needs a few seconds
    std::chrono::milliseconds stallAfter{5000};     // a stop not taken by then: the device hangs
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
    // Leaves the program at once: a thread stuck in the kernel cannot be joined.
    std::function<void()> leave;
};

// Why a run is asked to end early; the offer to leave says which happened.
enum class StopCause {
    Cancelled,     // キャンセル or Escape
    WindowClosed,  // a window's close box
    ProgramQuits,  // SIGTERM, SIGHUP, the session ending
};

// A run as the registry sees it.
class RunUnderWay {
public:
    virtual ~RunUnderWay() = default;
    virtual void closeWhenEnded(const std::vector<QPointer<QWidget>>& windows, StopCause cause) = 0;
};

// The one run under way (commands run one at a time).
class RunRegistry {
public:
    void enter(RunUnderWay* run) { current_ = run; }
    void leave(RunUnderWay* run) {
        if (current_ == run) current_ = nullptr;
    }
    RunUnderWay* current() const { return current_; }

private:
    RunUnderWay* current_ = nullptr;
};

// Makes the run's thread; may throw (std::system_error when the system has
// no thread to give).
using ThreadStarter = std::function<std::jthread(std::function<void(std::stop_token)>)>;

struct RunEnvironment {
    RunTiming timing;
    RunRegistry registry;
    ThreadStarter startThread = [](std::function<void(std::stop_token)> body) {
        return std::jthread(std::move(body));
    };
};

// The program's environment: what startFileOperation uses unless given one.
RunEnvironment& programRuns();

}  // namespace anshou
