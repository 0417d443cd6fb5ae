// SPDX-License-Identifier: MIT
// Every UTF-16 unit, every single byte and every pair of bytes, compared with
// the committed vendor table read independently of the build's tables.

#include "tests/core/cipher/bestfit_reference.hpp"
#include "core/cipher/cp932.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace anshou {
namespace {

using testing::BestFitTable;
using testing::bytesOf;

// Units that Linux input methods give where Windows gives its own forms.
const std::map<char16_t, char16_t> kLinuxTwins = {
    {u'\u301C', u'\uFF5E'},  // 〜 -> ～
    {u'\u2016', u'\u2225'},  // ‖ -> ∥
    {u'\u2212', u'\uFF0D'},  // − -> －
    {u'\u2014', u'\u2015'},  // — -> ―
};

std::string hexBytes(std::string_view bytes) {
    std::string text;
    char part[4];
    for (const char byte : bytes) {
        std::snprintf(part, sizeof part, "%02X ", static_cast<unsigned char>(byte));
        text += part;
    }
    return text.empty() ? "(none)" : text.substr(0, text.size() - 1);
}

std::string hexUnits(std::u16string_view units) {
    std::string text;
    char part[8];
    for (const char16_t unit : units) {
        std::snprintf(part, sizeof part, "U+%04X ", static_cast<unsigned>(unit));
        text += part;
    }
    return text.empty() ? "(none)" : text.substr(0, text.size() - 1);
}

// Collects mismatches so a wrong table shows its first few, not 65,536 lines.
class Mismatches {
public:
    void add(const std::string& what) {
        if (++count_ <= 20) list_ += "\n  " + what;
    }
    ::testing::AssertionResult result() const {
        if (count_ == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << count_ << " mismatches, first ones:" << list_;
    }

private:
    int count_ = 0;
    std::string list_;
};

class Cp932Table : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        table_ = new BestFitTable(testing::readBestFitTable(ANSHOU_BESTFIT932_PATH));
    }
    static void TearDownTestSuite() {
        delete table_;
        table_ = nullptr;
    }

    // One byte alone: a lead byte without its trail is no character.
    static std::u16string singleByte(std::uint8_t byte) {
        if (table_->leads.count(byte)) return {table_->defaultUnit};
        return {table_->single.at(byte)};
    }

    static const BestFitTable* table_;
};

const BestFitTable* Cp932Table::table_ = nullptr;

// Guards the reference reading itself: these are the published figures.
TEST_F(Cp932Table, ReferenceReadsThePublishedTable) {
    EXPECT_EQ(table_->defaultByte, 0x3Fu);
    EXPECT_EQ(table_->defaultUnit, u'\u30FB');
    EXPECT_EQ(table_->single.size() + table_->leads.size(), 256u);
    EXPECT_EQ(table_->leads.size(), 60u);
    EXPECT_EQ(*table_->leads.begin(), 0x81);
    EXPECT_EQ(*table_->leads.rbegin(), 0xFC);
    EXPECT_EQ(table_->units.size(), 9486u);
    int bestFit = 0;
    for (const auto& [unit, code] : table_->units) {
        const std::string bytes = bytesOf(code);
        const auto back =
            bytes.size() == 1 ? table_->single.find(static_cast<std::uint8_t>(code)) : table_->single.end();
        const auto pair = table_->pairs.find(code);
        const bool roundTrip = (back != table_->single.end() && back->second == unit) ||
                               (pair != table_->pairs.end() && pair->second == unit);
        if (!roundTrip) ++bestFit;
    }
    EXPECT_EQ(bestFit, 84);
    // The Linux twins are this tool's own; the vendor table leaves them out.
    for (const auto& [twin, windows] : kLinuxTwins) {
        EXPECT_EQ(table_->units.count(twin), 0u) << "U+" << std::hex << unsigned(twin);
        EXPECT_EQ(table_->units.count(windows), 1u) << "U+" << std::hex << unsigned(windows);
    }
}

TEST_F(Cp932Table, EveryUnitEncodesAsTheTableSays) {
    Mismatches mismatches;
    for (unsigned value = 0; value <= 0xFFFF; ++value) {
        const auto unit = static_cast<char16_t>(value);
        const auto twin = kLinuxTwins.find(unit);
        const auto entry = table_->units.find(twin != kLinuxTwins.end() ? twin->second : unit);
        const std::string expected = entry != table_->units.end()
                                         ? bytesOf(entry->second)
                                         : std::string(1, static_cast<char>(table_->defaultByte));
        const std::string encoded = cp932::encode(std::u16string(1, unit));
        if (encoded != expected)
            mismatches.add(hexUnits(std::u16string(1, unit)) + " gives " + hexBytes(encoded) +
                           ", table says " + hexBytes(expected));
    }
    EXPECT_TRUE(mismatches.result());
}

TEST_F(Cp932Table, EverySingleByteDecodesAsTheTableSays) {
    Mismatches mismatches;
    for (unsigned value = 0; value <= 0xFF; ++value) {
        const std::string bytes(1, static_cast<char>(value));
        const std::u16string expected = singleByte(static_cast<std::uint8_t>(value));
        const std::u16string decoded = cp932::decode(bytes);
        if (decoded != expected)
            mismatches.add(hexBytes(bytes) + " gives " + hexUnits(decoded) + ", table says " +
                           hexUnits(expected));
    }
    EXPECT_TRUE(mismatches.result());
}

// A lead byte takes the next byte as its trail; a trail that its table does
// not list makes the pair one default unit. Any other first byte stands alone.
TEST_F(Cp932Table, EveryPairOfBytesDecodesAsTheTableSays) {
    Mismatches mismatches;
    int listedPairs = 0;
    for (unsigned value = 0; value <= 0xFFFF; ++value) {
        const auto first = static_cast<std::uint8_t>(value >> 8);
        const auto second = static_cast<std::uint8_t>(value & 0xFF);
        std::u16string expected;
        if (table_->leads.count(first)) {
            const auto pair = table_->pairs.find(static_cast<std::uint16_t>(value));
            listedPairs += pair != table_->pairs.end();
            expected = {pair != table_->pairs.end() ? pair->second : table_->defaultUnit};
        } else {
            expected = singleByte(first) + singleByte(second);
        }
        const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
        const std::u16string decoded = cp932::decode(bytes);
        if (decoded != expected)
            mismatches.add(hexBytes(bytes) + " gives " + hexUnits(decoded) + ", table says " +
                           hexUnits(expected));
    }
    EXPECT_TRUE(mismatches.result());
    EXPECT_EQ(listedPairs, static_cast<int>(table_->pairs.size()));
}

}  // namespace
}  // namespace anshou
