// SPDX-License-Identifier: MIT
#pragma once
// Faults of a folder that hold for root as well, who ignores permission
// bits: a folder mounted read-only, and a folder on a tiny, full disk. They
// are mounts in a mount namespace of the test process alone, so they never
// reach the rest of the system and vanish with the process however it ends.

#include <cstdint>
#include <filesystem>
#include <string>

namespace anshou::testing {

// Moves this process into a mount namespace of its own (root directly, an
// ordinary user inside a user namespace). Call it first thing in main, before
// any thread starts. Returns an empty text on success, else why it failed.
std::string enterPrivateMounts();

// Why folder faults cannot be made here; empty when they can.
const std::string& privateMountsFailure();

// The folder, read-only in place while this lives.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::filesystem::path folder_;
};

// An empty file system of the given size mounted on folder while this lives.
class SmallDisk {
public:
    SmallDisk(std::filesystem::path folder, std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Fills the disk with a file of its own until only `left` bytes are free.
    void fillUpTo(std::uint64_t left);
    // Deletes that file again.
    void makeRoom();

private:
    std::filesystem::path folder_;
};

}  // namespace anshou::testing
