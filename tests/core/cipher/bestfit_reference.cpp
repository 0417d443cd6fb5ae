// SPDX-License-Identifier: MIT
#include "tests/core/cipher/bestfit_reference.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace anshou::testing {

namespace {

// The table as one stream of words, comments dropped. Every section name is
// followed by its count, which is what tells a lead byte range line apart
// from an entry of the DBCSTABLE before it.
class Words {
public:
    explicit Words(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path.string());
        std::string line;
        while (std::getline(in, line)) {
            // Without a semicolon find returns npos and substr keeps the whole line; a line that
            // is all comment yields no words.
            std::istringstream split(line.substr(0, line.find(';')));
            for (std::string word; split >> word;) words_.push_back(word);
        }
    }

    bool done() const { return next_ == words_.size(); }

    std::string word() {
        if (done()) throw std::runtime_error("table ends early");
        return words_[next_++];
    }

    void expect(const std::string& name) {
        if (const std::string found = word(); found != name)
            throw std::runtime_error("expected " + name + ", found " + found);
    }

    unsigned value() {
        const std::string text = word();
        std::size_t used = 0;
        // Base 0 lets the prefix decide: 0x82 is read as hexadecimal and 932 as decimal. A leading
        // zero alone would mean octal.
        const unsigned long parsed = std::stoul(text, &used, 0);
        // stoul stops at the first character it cannot use, so without this check 12x would pass
        // as 12.
        if (used != text.size()) throw std::runtime_error("not a number: " + text);
        return static_cast<unsigned>(parsed);
    }

private:
    std::vector<std::string> words_;
    std::size_t next_ = 0;
};

}  // namespace

// Reads the sections in one fixed order. Each count says how many entries to take, so a wrong
// count shows up when the next expected name is not there or the words run out.
BestFitTable readBestFitTable(const std::filesystem::path& path) {
    Words words(path);
    BestFitTable table;
    words.expect("CODEPAGE");
    if (words.value() != 932) throw std::runtime_error("not code page 932");
    words.expect("CPINFO");
    words.value();  // longest character in bytes
    table.defaultByte = words.value();
    table.defaultUnit = static_cast<char16_t>(words.value());

    words.expect("MBTABLE");
    for (unsigned n = words.value(); n > 0; --n) {
        const auto byte = static_cast<std::uint8_t>(words.value());
        table.single[byte] = static_cast<char16_t>(words.value());
    }

    words.expect("DBCSRANGE");
    // This counts ranges, not lead bytes; every lead byte inside a range brings its own DBCSTABLE.
    for (unsigned ranges = words.value(); ranges > 0; --ranges) {
        const unsigned first = words.value();
        const unsigned last = words.value();
        // lead is wider than a byte, so a range ending at 0xFF still ends the loop instead of
        // wrapping to 0.
        for (unsigned lead = first; lead <= last; ++lead) {
            table.leads.insert(static_cast<std::uint8_t>(lead));
            words.expect("DBCSTABLE");
            for (unsigned n = words.value(); n > 0; --n) {
                // The trail byte is read in its own statement because an assignment evaluates its
                // right side first, which would swap trail and unit. Lead 0x82 with trail 0xA0
                // gives the key 0x82A0.
                const unsigned trail = words.value();
                table.pairs[static_cast<std::uint16_t>(lead << 8 | trail)] =
                    static_cast<char16_t>(words.value());
            }
        }
    }

    words.expect("WCTABLE");
    for (unsigned n = words.value(); n > 0; --n) {
        const auto unit = static_cast<char16_t>(words.value());
        table.units[unit] = static_cast<std::uint16_t>(words.value());
    }
    words.expect("ENDCODEPAGE");
    // Leftover words mean the file was not understood as a whole, so they are an error too.
    if (!words.done()) throw std::runtime_error("words after ENDCODEPAGE");
    return table;
}

std::string bytesOf(std::uint16_t code) {
    // 0x41 gives one byte, while 0x82A0 gives 0x82 and then 0xA0.
    if (code <= 0xFF) return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

}  // namespace anshou::testing
