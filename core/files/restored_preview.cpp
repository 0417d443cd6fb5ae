// SPDX-License-Identifier: MIT
#include "core/files/restored_preview.hpp"

#include "core/cipher/transform.hpp"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace anshou {

RestoredPreview::RestoredPreview(const std::filesystem::path& encodedPath, const AnswerKey& key,
                                 std::size_t prefixBytes)
    : file_(File::open(encodedPath, File::Mode::Read)), key_(key) {
    size_ = static_cast<std::uint64_t>(file_.size());
    // The smaller size is picked in 64 bits before narrowing, so a huge file's length is not cut
    // off.
    prefix_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, prefixBytes)));
    std::size_t filled = 0;
    // A read may return less than asked for, so it repeats until the prefix is full or the file
    // ends.
    while (filled < prefix_.size()) {
        const std::size_t got = file_.read(std::span(prefix_).subspan(filled));
        if (got == 0) break;
        filled += got;
    }
    // A file that shrank since its size was taken is judged by what is there.
    if (filled < prefix_.size()) size_ = filled;
    prefix_.resize(filled);
    bytesRead_ = filled;
    transformBlock(prefix_, key_, 0);
}

std::size_t RestoredPreview::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset >= size_) return 0;
    // Bounded by the buffer, the remaining allowance extraLeft_ and the rest of the file. With the
    // allowance used up this returns 0, just as at the end.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>({out.size(), extraLeft_, size_ - offset}));
    std::size_t filled = 0;
    while (filled < wanted) {
        const ssize_t got = ::pread(file_.descriptor(), out.data() + filled, wanted - filled,
                                    static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileError(FileOp::Read, file_.path(), errno);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // Only bytes really read count against the allowance.
    extraLeft_ -= filled;
    bytesRead_ += filled;
    // The key repeats along the file, so decoding must begin at the offset's place in it: with a
    // 5-byte key, offset 12 starts at key position 2.
    transformBlock(out.first(filled), key_, static_cast<std::size_t>(offset % key_.size()));
    return filled;
}

}  // namespace anshou
