// SPDX-License-Identifier: MIT
#include "core/files/compare_files.hpp"

#include "core/disk/file_io.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <span>

namespace anshou {

namespace {

const std::u16string kAbortLine = u"対象が多すぎるので、処理を中断します。";
const std::u16string kCountSuffix = u" 件のデータが見つかりました。";
const std::u16string kNoDataLine = u"条件に合うデータがありませんでした。";

// Where the end of a file's data is compared against zeros. Never written,
// so it stays in the zero-filled pages the system hands out.
const std::array<std::uint8_t, kBlockSize> kZeroBlock{};

// Blocks whose bytes differ somewhere are compared again in small slices,
// so a lone difference in a large block costs one slice's byte scan.
constexpr std::size_t kSliceSize = 4096;

std::u16string asciiDecimal(std::uint64_t value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// One side of the comparison: its bytes up to the end of the file, wherever
// that turns out to be. The size taken at opening is only what progress is
// measured against: a /proc file says 0 and still has bytes, and a file may
// grow or shrink during the run.
class Side {
public:
    explicit Side(const std::filesystem::path& path)
        : file_(File::open(path, File::Mode::Read)), expectedLength_(file_.size()), atStart_(file_.stamp()) {
        // The file is read once, front to back.
        ::posix_fadvise(file_.descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    std::int64_t expectedLength() const { return expectedLength_; }
    bool ended() const { return ended_; }

    // The next count bytes, zeros past the end of the file; got is how many
    // came from the file. A short read is the end: the file is not read again.
    const std::uint8_t* next(std::uint8_t* buffer, std::size_t count, std::size_t& got) {
        got = 0;
        if (ended_) return kZeroBlock.data();
        got = file_.read({buffer, count});
        if (got < count) {
            ended_ = true;
            std::memset(buffer + got, 0, count - got);
        }
        return buffer;
    }

    bool changed() const { return !(file_.stamp() == atStart_); }
    void close() { file_.close(); }

private:
    File file_;
    std::int64_t expectedLength_;
    FileStamp atStart_;
    bool ended_ = false;
};

class DifferenceList {
public:
    bool full() const { return differences_ == kMaxDifferenceLines; }

    // Adds the differences of one slice whose first byte sits at position
    // first; stops at the limit.
    void scan(const std::uint8_t* a, const std::uint8_t* b, std::size_t count, std::int64_t first) {
        for (std::size_t i = 0; i < count && !full(); ++i) {
            if (a[i] != b[i]) add(first + static_cast<std::int64_t>(i), a[i], b[i]);
        }
    }

    std::vector<std::u16string> finish(bool stopped, const char16_t* changedLine) && {
        if (changedLine) {
            lines_.push_back(changedLine);
            return std::move(lines_);
        }
        if (stopped) {
            lines_.push_back(kStoppedLine);
            return std::move(lines_);
        }
        if (full()) lines_.push_back(kAbortLine);
        if (lines_.empty()) {
            lines_.push_back(kNoDataLine);
        } else {
            // The abort line counts too, so an aborted run reports 1000.
            lines_.push_back(asciiDecimal(lines_.size()) + kCountSuffix);
        }
        return std::move(lines_);
    }

private:
    void add(std::int64_t position, std::uint8_t b1, std::uint8_t b2) {
        // Appended piece by piece: a literal in front of a temporary string
        // (u"Id " + ...) makes GCC 12 warn of an overlapping copy (-Wrestrict).
        std::u16string line = u"Id ";
        line += sixDigitPosition(position);
        line += u" : ";
        line += Bcd(b1);
        line += u" - ";
        line += Bcd(b2);
        lines_.push_back(std::move(line));
        ++differences_;
    }

    std::vector<std::u16string> lines_;
    int differences_ = 0;
};

}  // namespace

std::u16string Bcd(std::uint8_t byte) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

std::u16string sixDigitPosition(std::int64_t position) {
    std::u16string text(6, u'0');
    auto rest = static_cast<std::uint64_t>(position) % 1000000;
    for (int i = 5; i >= 0 && rest != 0; --i, rest /= 10) text[i] = u'0' + rest % 10;
    return text;
}

std::vector<std::u16string> CompareFiles(const std::filesystem::path& first,
                                         const std::filesystem::path& second, const RunControl& control) {
    Side one(first);
    Side two(second);
    const std::int64_t expected = std::max(one.expectedLength(), two.expectedLength());

    auto buffer1 = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    auto buffer2 = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    DifferenceList list;
    bool stopped = false;
    for (std::int64_t start = 0; !(one.ended() && two.ended()) && !list.full();) {
        if (control.stopRequested()) {
            stopped = true;
            break;
        }
        std::size_t got1 = 0;
        std::size_t got2 = 0;
        const std::uint8_t* a = one.next(buffer1.get(), kBlockSize, got1);
        const std::uint8_t* b = two.next(buffer2.get(), kBlockSize, got2);
        // Positions up to the end of the longer file; the shorter reads as zeros.
        const std::size_t count = std::max(got1, got2);
        if (count == 0) break;
        if (std::memcmp(a, b, count) != 0) {
            for (std::size_t at = 0; at < count && !list.full(); at += kSliceSize) {
                const std::size_t slice = std::min(kSliceSize, count - at);
                if (std::memcmp(a + at, b + at, slice) != 0)
                    list.scan(a + at, b + at, slice, start + static_cast<std::int64_t>(at) + 1);
            }
        }
        start += static_cast<std::int64_t>(count);
        control.report(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(expected));
    }
    const bool firstChanged = one.changed();
    const bool secondChanged = two.changed();
    one.close();
    two.close();
    const char16_t* changedLine = firstChanged && secondChanged ? kBothChangedLine
                                  : firstChanged                ? kFirstChangedLine
                                  : secondChanged               ? kSecondChangedLine
                                                                : nullptr;
    return std::move(list).finish(stopped, changedLine);
}

}  // namespace anshou
