// SPDX-License-Identifier: MIT
// cp932_gen: turns the vendor's best-fit table for code page 932
// (core/cipher/data/bestfit932.txt) into the lookup tables of cp932_tables.hpp.
//
//   cp932_gen <bestfit932.txt> <output.cpp>
//
// A line it does not understand, a count that does not match its entries, a
// duplicate entry or bytes that the table cannot decode stop the build, so
// the tables never silently miss part of the data.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Input methods and text from other systems give the first unit where
// Windows gives the second. Each encodes like its Windows twin, so an answer
// typed on either system gives the same key. Decoding is left as the table
// says.
constexpr std::pair<char16_t, char16_t> kTwins[] = {
    {0x301C, 0xFF5E},  // 〜 wave dash          -> ～ fullwidth tilde
    {0x2016, 0x2225},  // ‖ double vertical line -> ∥ parallel to
    {0x2212, 0xFF0D},  // − minus sign           -> － fullwidth hyphen-minus
    {0x2014, 0x2015},  // — em dash              -> ― horizontal bar
};

// Raised for table data that is refused and for files that cannot be opened, read or written; main
// catches it, prints the message and returns 1.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One data line split at white space. number counts from 1 and includes skipped lines, so messages
// point at the real line of the file. words has at least one entry when it comes from readLines,
// and the parser relies on that when it looks at words[0].
struct Line {
    int number = 0;
    std::vector<std::string> words;
};

[[noreturn]] void fail(const Line& line, const std::string& what) {
    throw TableError("line " + std::to_string(line.number) + ": " + what);
}

// digits is a minimum width, so a larger value is not cut: hex(0x81) gives "0x0081", and hex(0x81,
// 2) gives "0x81". check() drops the first two characters to print U+0081.
std::string hex(unsigned value, int digits = 4) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The lines that carry data: ';' starts a comment, blank lines are skipped.
// Comments are in code page 932, so only the part before ';' is looked at.
std::vector<Line> readLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TableError("cannot open " + path.string());
    std::vector<Line> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        // Without a ';' find gives npos and substr keeps the whole line. The carriage return of a
        // CRLF line end counts as white space for >>, so it never becomes part of a word.
        std::istringstream words(text.substr(0, text.find(';')));
        Line line{number, {}};
        for (std::string word; words >> word;) line.words.push_back(word);
        if (!line.words.empty()) lines.push_back(std::move(line));
    }
    // getline ends the loop both at the end of the file and on a read error; only bad() tells a
    // broken read from a complete one.
    if (in.bad()) throw TableError("cannot read " + path.string());
    return lines;
}

// Reads the word at index as a value from 0 to max, so callers can use the result as an array
// index without a further check.
unsigned number(const Line& line, std::size_t index, unsigned max) {
    if (index >= line.words.size()) fail(line, "a value is missing");
    const std::string& word = line.words[index];
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        // Base 0 takes the base from the prefix: "932" is read as decimal and "0x81" as
        // hexadecimal. A word that is no number, or one too large for unsigned long, throws and is
        // reported with its line.
        value = std::stoul(word, &used, 0);
    } catch (const std::exception&) {
        fail(line, "not a number: " + word);
    }
    // stoul stops at the first character it cannot use, so "12x" gives 12 with used == 2 and is
    // refused here. It also accepts a minus sign and wraps the value around, which could land
    // within max, hence the test for '-'.
    if (used != word.size() || word[0] == '-' || value > max) fail(line, "not a valid value: " + word);
    return static_cast<unsigned>(value);
}

void expectWords(const Line& line, std::size_t count) {
    if (line.words.size() != count)
        fail(line,
             "expected " + std::to_string(count) + " values, found " + std::to_string(line.words.size()));
}

// What the parser has collected. An empty optional means that the file does not list the entry,
// which keeps it apart from an entry whose value is 0.
struct Table {
    std::optional<unsigned> defaultByte;
    std::optional<unsigned> defaultUnit;
    std::array<std::optional<char16_t>, 256> single{};
    std::array<bool, 256> lead{};
    std::vector<std::array<std::optional<char16_t>, 256>> pairs =
        std::vector<std::array<std::optional<char16_t>, 256>>(256);  // [lead][trail]
    // Indexed by UTF-16 unit; a value up to 0xFF is one byte, a larger one is lead << 8 | trail.
    std::vector<std::optional<std::uint16_t>> encode = std::vector<std::optional<std::uint16_t>>(0x10000);
    bool seenMb = false, seenDbcs = false, seenWc = false;
};

// Walks the lines once with pos_ as the cursor. parse() picks a section by its first word, and the
// section's method then consumes exactly as many entries as the header counts, so parse() next
// sees a section name. An object serves for one parse(), which moves the table out.
class Parser {
public:
    explicit Parser(std::vector<Line> lines) : lines_(std::move(lines)) {}

    Table parse() {
        bool ended = false;
        while (pos_ < lines_.size()) {
            const Line& line = next();
            // Tested before the name is looked at, so a second ENDCODEPAGE is refused as well.
            if (ended) fail(line, "data after ENDCODEPAGE");
            const std::string& name = line.words[0];
            if (name == "CODEPAGE") {
                expectWords(line, 2);
                if (number(line, 1, 0xFFFF) != 932) fail(line, "this is not code page 932");
            } else if (name == "CPINFO") {
                expectWords(line, 4);
                if (number(line, 1, 2) != 2) fail(line, "code page 932 has characters of up to 2 bytes");
                table_.defaultByte = number(line, 2, 0xFF);
                table_.defaultUnit = number(line, 3, 0xFFFF);
            } else if (name == "MBTABLE") {
                once(line, table_.seenMb);
                parseSingleBytes(line);
            } else if (name == "DBCSRANGE") {
                once(line, table_.seenDbcs);
                parseLeadRanges(line);
            } else if (name == "WCTABLE") {
                once(line, table_.seenWc);
                parseUnits(line);
            } else if (name == "ENDCODEPAGE") {
                expectWords(line, 1);
                ended = true;
            } else {
                fail(line, "unknown section " + name);
            }
        }
        if (!ended) throw TableError("the table has no ENDCODEPAGE; is it cut short?");
        // check() and writeTables() dereference defaultByte and defaultUnit without asking, so
        // both must be set from here on.
        if (!table_.defaultByte || !table_.seenMb || !table_.seenDbcs || !table_.seenWc)
            throw TableError("CPINFO, MBTABLE, DBCSRANGE and WCTABLE are all needed");
        // table_ is a member, so without the move the return would copy the whole table.
        return std::move(table_);
    }

private:
    const Line& next() {
        if (pos_ >= lines_.size())
            throw TableError("the table ends in the middle of a section; is it cut short?");
        return lines_[pos_++];
    }

    static void once(const Line& line, bool& seen) {
        if (seen) fail(line, line.words[0] + " appears twice");
        seen = true;
    }

    // The limit is 0x10000, not 0xFFFF, because a section may list each of the 65,536 units. A
    // count of 0 is accepted and reads no entries.
    static unsigned count(const Line& line) {
        expectWords(line, 2);
        return number(line, 1, 0x10000);
    }

    // An entry line of a section with `count` entries; a section name here
    // means the count after the previous section name was too large.
    const Line& entry(const Line& header) {
        // The opposite mistake, a count that is too small, shows up in parse(): the entry left
        // over is taken for a section name and fails as unknown.
        const Line& line = next();
        if (line.words[0].rfind("0x", 0) != 0)
            fail(line, header.words[0] + " at line " + std::to_string(header.number) +
                           " has fewer entries than its count");
        expectWords(line, 2);
        return line;
    }

    void parseSingleBytes(const Line& header) {
        for (unsigned i = count(header); i > 0; --i) {
            const Line& line = entry(header);
            // A reference to the slot, so the duplicate test and the assignment below work on the
            // table itself.
            auto& unit = table_.single[number(line, 0, 0xFF)];
            if (unit) fail(line, "byte listed twice");
            unit = static_cast<char16_t>(number(line, 1, 0xFFFF));
        }
    }

    // DBCSRANGE n, then n ranges "first last", each followed by one
    // DBCSTABLE per lead byte of the range, in order.
    void parseLeadRanges(const Line& header) {
        for (unsigned i = count(header); i > 0; --i) {
            const Line& range = entry(header);
            const unsigned first = number(range, 0, 0xFF);
            const unsigned last = number(range, 1, 0xFF);
            if (first > last) fail(range, "lead byte range runs backwards");
            // lead is wider than a byte, so a range that ends at 0xFF still ends the loop. A range
            // 0x81 to 0x9F must be followed by 31 DBCSTABLE sections.
            for (unsigned lead = first; lead <= last; ++lead) {
                if (table_.lead[lead]) fail(range, "lead byte " + hex(lead) + " in two ranges");
                table_.lead[lead] = true;
                // Taken with next() and not entry(), since this line is a section header and
                // entry() refuses lines that do not start with 0x.
                const Line& trails = next();
                if (trails.words[0] != "DBCSTABLE")
                    fail(trails, "expected the DBCSTABLE of lead byte " + hex(lead));
                parseTrailBytes(trails, lead);
            }
        }
    }

    void parseTrailBytes(const Line& header, unsigned lead) {
        for (unsigned i = count(header); i > 0; --i) {
            const Line& line = entry(header);
            auto& unit = table_.pairs[lead][number(line, 0, 0xFF)];
            if (unit) fail(line, "trail byte listed twice");
            const unsigned value = number(line, 1, 0xFFFF);
            if (value == 0) fail(line, "a pair of bytes cannot stand for U+0000");  // 0 marks "not listed"
            unit = static_cast<char16_t>(value);
        }
    }

    void parseUnits(const Line& header) {
        for (unsigned i = count(header); i > 0; --i) {
            const Line& line = entry(header);
            const unsigned unit = number(line, 0, 0xFFFF);
            // Surrogates therefore stay unlisted and get the default byte in writeTables().
            if (unit >= 0xD800 && unit <= 0xDFFF) fail(line, "a surrogate alone has no bytes");
            auto& bytes = table_.encode[unit];
            if (bytes) fail(line, "unit listed twice");
            // Whether these bytes decode is left to check(), because the sections may come in any
            // order and the lead bytes may not be known yet.
            bytes = static_cast<std::uint16_t>(number(line, 1, 0xFFFF));
        }
    }

    std::vector<Line> lines_;
    std::size_t pos_ = 0;
    Table table_;
};

// Tells whether decoding can read the bytes back as one character: 0x41 must not be a lead byte,
// and 0x8140 needs lead byte 0x81 with trail 0x40 listed. A lone lead byte would take the next
// character's first byte with it.
bool decodable(const Table& table, unsigned bytes) {
    if (bytes <= 0xFF) return !table.lead[bytes];
    return table.lead[bytes >> 8] && table.pairs[bytes >> 8][bytes & 0xFF].has_value();
}

// Tests what needs the complete table, between parsing and writing. writeTables() relies on it:
// each byte is either single or lead, and each twin has bytes to copy.
void check(const Table& table) {
    for (unsigned byte = 0; byte < 256; ++byte)
        if (table.lead[byte] && table.single[byte])
            throw TableError("byte " + hex(byte) + " is both a single byte and a lead byte");
    if (table.lead[*table.defaultByte]) throw TableError("the default byte is a lead byte");
    for (unsigned unit = 0; unit < 0x10000; ++unit)
        if (const auto& bytes = table.encode[unit]; bytes && !decodable(table, *bytes))
            throw TableError("U+" + hex(unit).substr(2) + " encodes as " + hex(*bytes) +
                             ", which the table does not decode");
    for (const auto& [unit, twin] : kTwins) {
        // writeTables() overwrites the twin's first unit, so a mapping of its own in the table
        // would be lost without notice.
        if (table.encode[unit])
            throw TableError("the table maps U+" + hex(unit).substr(2) +
                             " itself; drop it from kTwins in cp932_gen");
        if (!table.encode[twin]) throw TableError("the table does not map U+" + hex(twin).substr(2));
    }
}

using Block = std::array<std::uint16_t, 256>;

void writeArray(std::ostream& out, const std::uint16_t* values, std::size_t count, const char* indent,
                int digits = 4) {
    for (std::size_t i = 0; i < count; ++i) {
        out << (i % 16 == 0 ? indent : " ") << hex(values[i], digits) << ',';
        if (i % 16 == 15 || i + 1 == count) out << '\n';
    }
}

void writeTables(const Table& table, std::ostream& out) {
    // Encoding: one block of 256 units per high byte, identical blocks shared.
    std::vector<std::uint16_t> encode(0x10000, static_cast<std::uint16_t>(*table.defaultByte));
    for (unsigned unit = 0; unit < 0x10000; ++unit)
        if (table.encode[unit]) encode[unit] = *table.encode[unit];
    // Comes after the table's own entries are in place, as it copies them: U+301C takes the bytes
    // just stored for U+FF5E.
    for (const auto& [unit, twin] : kTwins) encode[unit] = encode[twin];

    std::vector<Block> blocks;
    std::array<std::uint16_t, 256> blockOf{};
    std::map<Block, std::size_t> known;
    for (unsigned high = 0; high < 256; ++high) {
        Block block;
        std::copy_n(encode.begin() + high * 256, 256, block.begin());
        // known finds a block by its contents. For a new block emplace stores the index that
        // push_back is about to give it; for a repeated one it inserts nothing and returns the
        // earlier index. If blocks 0 and 1 differ and block 2 equals block 1, blockOf starts 0, 1,
        // 1 and two blocks are written.
        const auto [it, added] = known.emplace(block, blocks.size());
        if (added) blocks.push_back(block);
        blockOf[high] = static_cast<std::uint16_t>(it->second);
    }

    std::array<std::uint16_t, 256> single{};
    std::array<std::uint16_t, 256> leadRow{};
    std::vector<Block> rows;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (table.lead[byte]) {
            Block row{};
            // 0 can stand for "not listed" because parseTrailBytes() refuses it as a unit.
            for (unsigned trail = 0; trail < 256; ++trail) row[trail] = table.pairs[byte][trail].value_or(0);
            rows.push_back(row);
            // Taken after push_back, so the first lead byte gets 1 and uses row 0 of kDoubleByte;
            // 0 remains the mark of a single byte.
            leadRow[byte] = static_cast<std::uint16_t>(rows.size());
        } else {
            // A byte the table does not list is no character.
            single[byte] = table.single[byte].value_or(static_cast<char16_t>(*table.defaultUnit));
        }
    }
    // Row numbers are written into an array of std::uint8_t, where 255 is the largest that fits.
    if (rows.size() > 255) throw TableError("too many lead bytes");

    // The include in the generated text matters: const arrays at namespace scope are private to
    // their source file unless an extern declaration comes first, and the header supplies it.
    out << "// Generated by cp932_gen from core/cipher/data/bestfit932.txt; edit that file instead.\n"
           "#include \"core/cipher/tools/cp932_tables.hpp\"\n\n"
           "namespace anshou::cp932::tables {\n\n"
           "// Unit to bytes through "
        << blocks.size() << " blocks of 256 units.\n"
        << "const std::uint8_t kEncodeBlockOf[256] = {\n";
    writeArray(out, blockOf.data(), blockOf.size(), "    ", 2);
    out << "};\n\nconst std::uint16_t kEncodeBlock[][256] = {\n";
    for (const Block& block : blocks) {
        out << "    {\n";
        writeArray(out, block.data(), block.size(), "        ");
        out << "    },\n";
    }
    out << "};\n\nconst std::uint16_t kSingleByte[256] = {\n";
    writeArray(out, single.data(), single.size(), "    ");
    out << "};\n\nconst std::uint8_t kLeadRow[256] = {\n";
    writeArray(out, leadRow.data(), leadRow.size(), "    ", 2);
    out << "};\n\n// One row per lead byte, indexed by the trail byte; 0 where no trail is listed.\n"
           "const std::uint16_t kDoubleByte[][256] = {\n";
    for (const Block& row : rows) {
        out << "    {\n";
        writeArray(out, row.data(), row.size(), "        ");
        out << "    },\n";
    }
    out << "};\n\nconst char16_t kDefaultUnit = " << hex(*table.defaultUnit) << ";\n\n"
        << "}  // namespace anshou::cp932::tables\n";
}

// Written next to the output and renamed, so a failed run never leaves a
// half-written file that the build would take as up to date.
void writeFile(const Table& table, const std::filesystem::path& path) {
    const std::filesystem::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) throw TableError("cannot create " + partial.string());
        writeTables(table, out);
        // Closing flushes the last buffered bytes, so a full disk may show only here; the stream
        // is tested afterwards and before the rename.
        out.close();
        if (!out) throw TableError("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, path);
}

}  // namespace

// Returns 2 for wrong arguments and 1 for any failure. The output path is not touched until the
// table has been parsed and checked.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: cp932_gen <bestfit932.txt> <output.cpp>\n";
        return 2;
    }
    try {
        const Table table = Parser(readLines(argv[1])).parse();
        check(table);
        writeFile(table, argv[2]);
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
