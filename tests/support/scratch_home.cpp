// SPDX-License-Identifier: MIT
// Every test program runs with a home of its own. Qt keeps the file dialog's
// history under the configuration folder, fontconfig its cache under the
// cache folder: a test must write neither the user's nor another test's. The
// folder is made before main and removed when the program ends; linked into
// every test program by tests/CMakeLists.txt.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class ScratchHome {
public:
    ScratchHome() : owner_(getpid()) {
        std::string pattern = (fs::temp_directory_path() / "anshou-test-home.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("scratch home: mkdtemp");
            std::abort();
        }
        root_ = pattern;
        use("HOME", root_);
        use("XDG_CONFIG_HOME", root_ / ".config");
        use("XDG_CACHE_HOME", root_ / ".cache");
        use("XDG_DATA_HOME", root_ / ".local/share");
        // Qt refuses a runtime folder that others may enter.
        use("XDG_RUNTIME_DIR", root_ / "runtime");
        chmod((root_ / "runtime").c_str(), 0700);
    }

    // A forked child that ends with exit() runs this too: only the program
    // that made the folder removes it.
    ~ScratchHome() {
        if (getpid() != owner_) return;
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

private:
    void use(const char* name, const fs::path& folder) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error || setenv(name, folder.c_str(), 1) != 0) {
            std::fprintf(stderr, "scratch home: cannot make %s: %s\n", folder.c_str(),
                         error.message().c_str());
            std::abort();
        }
    }

    pid_t owner_;
    fs::path root_;
};

const ScratchHome scratchHome;

}  // namespace
