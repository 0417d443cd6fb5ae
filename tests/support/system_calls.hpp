// SPDX-License-Identifier: MIT
#pragma once
// This program's own write, fsync, fdatasync, rename*, linkat, unlinkat,
// openat, fchmod, fallocate and sync_file_range stand in front of the C
// library's. A test can count the steps a run takes on the disk and make one
// of them fail or kill the process, make the system refuse a feature
// throughout, or read back the changes made to folders in their order.
//
// Counted steps: every flush, rename, link, unlink and fallocate, and every
// write to a descriptor above 2 (not the test's own output).

#include <csignal>
#include <string>
#include <vector>

namespace anshou::testing::calls {

enum class Feature {
    UnnamedFiles,    // openat(O_TMPFILE)
    HardLinks,       // linkat of a named file
    Exchange,        // renameat2(RENAME_EXCHANGE)
    Modes,           // fchmod
    ProcLinks,       // linkat of a /proc/self/fd path (ENOENT: no /proc mounted)
    EmptyPathLinks,  // linkat(AT_EMPTY_PATH) (ENOENT: an ordinary user before Linux 6.10)
    Reserve,         // fallocate
    Writeback,       // sync_file_range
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
// Every rename from a name that contains part fails with error.
void failRenamesFrom(const char* part, int error);
// The feature fails with error from now on, uncounted.
void refuse(Feature feature, int error);
// The calls to sync_file_range that wait for the disk
// (SYNC_FILE_RANGE_WAIT_AFTER) fail with error from the nth (from 1) on, as
// when a write the disk was given earlier failed; the others run.
void failWritebackWaitsFrom(int n, int error);
// Every unlink of a name that contains part fails with error.
void failUnlinksOf(const char* part, int error);
// The changes made to folders since reset(), in order, each by the last
// parts of their paths: "link A B", "rename A B", "unlink A", and "flush"
// for a flushed folder.
std::vector<std::string> folderChanges();

}  // namespace anshou::testing::calls
