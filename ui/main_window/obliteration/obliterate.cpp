#include "obliterate.hpp"

#include "file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace anshou {

void ObliterateFile(const std::filesystem::path& path, ObliterationObserver* observer,
                    const RunControl& control) {
    ObliterationObserver none;
    ObliterationObserver& watch = observer ? *observer : none;

    File file = File::open(path, File::Mode::ReadWriteCreate);
    // A device or a pipe has no bytes of its own to overwrite, and deleting
    // its node (say /dev/null) would break the system, not erase data.
    if (!file.isRegularFile()) throw FileError(FileOp::Open, path, ENOTSUP);
    const std::int64_t length = file.size();
    if (length > 0) {
        const std::vector<std::uint8_t> zeros(
            static_cast<std::size_t>(std::min<std::int64_t>(length, kBlockSize)), 0);
        for (std::int64_t left = length; left > 0;) {
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())));
            file.write({zeros.data(), count});
            left -= static_cast<std::int64_t>(count);
            control.report(static_cast<std::uint64_t>(length - left),
                           static_cast<std::uint64_t>(length));
        }
    }
    // Zeros left in the page cache may never reach the disk once the file is
    // deleted, so they are flushed while the file still exists.
    file.sync();
    watch.afterSync(path);
    file.close();

    watch.beforeDelete(path);
    removeFile(path);
    const std::filesystem::path folder = parentDirectory(path);
    syncDirectory(folder);
    watch.afterSync(folder);
}

}  // namespace anshou
