// SPDX-License-Identifier: MIT
#include "tests/support/stalled_look.hpp"

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace anshou::testing {
namespace {

// Holds up stat and lstat on one chosen path. StalledLook sets the path and raises the stalled
// flag; the two functions at the end pass through waitIfStalled and then call the library's
// version. The mutex covers the path and the last looker, while the flag and the counter are
// atomic, so a waiting look holds no lock and release() can get through.
std::mutex guard;
std::string stalledPath;  // under guard
std::thread::id lastLooker;
std::atomic<bool> stalled{false};
std::atomic<int> waiting{0};

void waitIfStalled(const char* path) {
    if (!stalled.load() || !path) return;
    {
        const std::lock_guard lock(guard);
        // Compared as text, so another spelling of the same file passes without waiting.
        if (stalledPath != path) return;
        lastLooker = std::this_thread::get_id();
    }
    // A look on the test's own thread would stop the test itself: the device
    // answers again after a while, so that such a test fails instead of hanging.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ++waiting;
    while (stalled.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --waiting;
}

template <typename F>
F real(const char* name) {
    // RTLD_NEXT searches the objects loaded after this one, so it finds the library's function and
    // not the one defined below, which would call itself.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

StalledLook::StalledLook(const std::filesystem::path& path) {
    const std::lock_guard lock(guard);
    stalledPath = path.string();
    // Forgets the thread noted for an earlier object, so lookedFrom() starts with a default id.
    lastLooker = {};
    stalled = true;
}

StalledLook::~StalledLook() { release(); }

bool StalledLook::lookWaiting() const { return waiting.load() > 0; }

std::thread::id StalledLook::lookedFrom() const {
    const std::lock_guard lock(guard);
    return lastLooker;
}

void StalledLook::release() { stalled = false; }

}  // namespace anshou::testing

extern "C" {

int stat(const char* path, struct stat* status) noexcept {
    static const auto next = anshou::testing::real<int (*)(const char*, struct stat*)>("stat");
    anshou::testing::waitIfStalled(path);
    return next(path, status);
}

int lstat(const char* path, struct stat* status) noexcept {
    static const auto next = anshou::testing::real<int (*)(const char*, struct stat*)>("lstat");
    anshou::testing::waitIfStalled(path);
    return next(path, status);
}

}  // extern "C"
