// SPDX-License-Identifier: MIT
#pragma once
// This program's own write, fsync, fdatasync, rename*, linkat, unlinkat,
// openat and fchmod stand in front of the C library's. A test can count the
// steps a run takes on the disk and make one of them fail or kill the
// process, or make the system refuse a feature throughout.
//
// Counted steps: every flush, rename, link and unlink, and every write to a
// descriptor above 2 (not the test's own output).

#include <csignal>

namespace anshou::testing::calls {

enum class Feature {
    UnnamedFiles,  // openat(O_TMPFILE)
    HardLinks,     // linkat of a named file
    Exchange,      // renameat2(RENAME_EXCHANGE)
    Modes,         // fchmod
};

// Counting starts from 0; no fault, no refusals.
void reset();
int stepsTaken();
// Step n (from 1) fails with error instead of running.
void failStep(int n, int error);
// Step n raises SIGKILL instead of running.
void killAtStep(int n);
// Every rename onto a name (the last part of its path) fails with error.
void failRenamesOnto(const char* name, int error);
// The feature fails with error from now on, uncounted.
void refuse(Feature feature, int error);

}  // namespace anshou::testing::calls
