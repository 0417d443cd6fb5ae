// SPDX-License-Identifier: MIT
#pragma once
// What a long file operation gets from whoever runs it: somewhere to report
// how far it has got, and a request to stop. Operations call both once per
// block, so a stop takes effect within one block and the reporter costs one
// call per megabyte.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace anshou {

// Thrown out of an operation that stopped on request. Whatever the operation
// had written beside its outputs is gone by then; its outputs are unchanged.
class RunCancelled : public std::runtime_error {
public:
    RunCancelled() : std::runtime_error("the run was cancelled") {}
};

class RunControl {
public:
    // bytes done so far and the bytes the run expects in all (done never
    // exceeds total; a file that grew while it was read raises the total).
    using ProgressReporter = std::function<void(std::uint64_t done, std::uint64_t total)>;

    // No reporter, never stopped.
    RunControl() = default;
    RunControl(std::stop_token stop, ProgressReporter progress)
        : stop_(std::move(stop)), progress_(std::move(progress)) {}

    bool stopRequested() const noexcept { return stop_.stop_requested(); }
    // Throws RunCancelled once a stop was requested.
    void checkStop() const {
        if (stop_.stop_requested()) throw RunCancelled();
    }
    void report(std::uint64_t done, std::uint64_t total) const {
        if (progress_) progress_(done, total < done ? done : total);
    }

private:
    std::stop_token stop_;
    ProgressReporter progress_;
};

// For callers that neither watch nor stop.
inline const RunControl& noRunControl() {
    static const RunControl none;
    return none;
}

}  // namespace anshou
