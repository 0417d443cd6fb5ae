// SPDX-License-Identifier: MIT
#pragma once
// A clock for runs that only the test moves, so what a run decides at a
// moment (its dialog after half a second, the time left, a device that does
// not answer) happens when the test says, however slow the machine is.

#include "ui/run/file_operation.hpp"

#include <chrono>
#include <memory>

namespace anshou::testing {

class TestRunClock {
public:
    TestRunClock() : saved_(runTiming()), now_(std::make_shared<std::chrono::steady_clock::time_point>()) {
        runTiming().now = [now = now_] { return *now; };
    }
    ~TestRunClock() { runTiming() = saved_; }
    TestRunClock(const TestRunClock&) = delete;
    TestRunClock& operator=(const TestRunClock&) = delete;

    void advance(std::chrono::milliseconds by) { *now_ += by; }

private:
    RunTiming saved_;
    std::shared_ptr<std::chrono::steady_clock::time_point> now_;
};

}  // namespace anshou::testing
