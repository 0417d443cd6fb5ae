// SPDX-License-Identifier: MIT
// The generator refuses a table it cannot read whole, so a damaged data file
// stops the build instead of leaving characters out of the tables.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the generator program as a separate process on the committed table or on an edited copy of
// it, then looks at its exit code, its messages and the file it wrote. The fixture loads the table
// and makes a new directory for each test, and generate() puts the input, output and messages
// there. Edits work on copies, so the loaded table stays whole within a test.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // A failed ASSERT leaves only this helper, not the test that called it; the text is then
    // unchanged and the test goes on.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class Cp932Generator : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the six X characters, so it needs a buffer it can
        // change, and `pattern` holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "cp932_gen_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        table_ = readFile(ANSHOU_BESTFIT932_PATH);
        ASSERT_FALSE(table_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the generator on `table`; returns its exit code and keeps its messages.
    int generate(const std::string& table) {
        // The temporary stream is closed at the end of this statement, so the whole table is on
        // file before the command starts. Binary mode keeps its line ends as they are.
        std::ofstream(dir_ / "table.txt", std::ios::binary) << table;
        const std::string command = std::string("'") + ANSHOU_CP932_GEN + "' '" +
                                    (dir_ / "table.txt").string() + "' '" + output().string() + "' 2>'" +
                                    (dir_ / "messages").string() + "'";
        const int status = std::system(command.c_str());
        messages_ = readFile(dir_ / "messages");
        // system() gives a wait status, not an exit code. A generator ended by a signal gives -1,
        // which matches neither the 0 nor the 1 that the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path output() const { return dir_ / "tables.cpp"; }

    fs::path dir_;
    std::string table_;
    std::string messages_;
};

TEST_F(Cp932Generator, WritesTablesFromTheCommittedData) {
    ASSERT_EQ(generate(table_), 0) << messages_;
    const std::string tables = readFile(output());
    EXPECT_NE(tables.find("kEncodeBlock"), std::string::npos);
    EXPECT_NE(tables.find("kDefaultUnit = 0x30FB"), std::string::npos);
}

TEST_F(Cp932Generator, RefusesATableCutShort) {
    // Cuts just after a line end, so the last line is complete and only the missing lines can give
    // the cut away.
    const std::size_t lineEnd = table_.find('\n', table_.size() / 2) + 1;
    EXPECT_EQ(generate(table_.substr(0, lineEnd)), 1);
    EXPECT_NE(messages_.find("cut short"), std::string::npos) << messages_;
    EXPECT_FALSE(fs::exists(output()));
    EXPECT_FALSE(fs::exists(output().string() + ".partial"));
}

// One entry more than listed would swallow the next lead byte range line.
TEST_F(Cp932Generator, RefusesACountThatDoesNotMatchItsEntries) {
    std::string table = table_;
    replaceOnce(table, "DBCSTABLE 188           ;LeadByte = 0x9f",
                "DBCSTABLE 189           ;LeadByte = 0x9f");
    EXPECT_EQ(generate(table), 1);
    EXPECT_NE(messages_.find("trail byte listed twice"), std::string::npos) << messages_;

    table = table_;
    // Starts again from the untouched table, so this is the only change in the second run.
    replaceOnce(table, "DBCSTABLE 188           ;LeadByte = 0x9f",
                "DBCSTABLE 187           ;LeadByte = 0x9f");
    EXPECT_EQ(generate(table), 1) << "one entry fewer";
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(Cp932Generator, RefusesATableThatMapsALinuxTwinItself) {
    std::string table = table_;
    // The count goes up together with the added entry. Otherwise the generator could refuse the
    // table for a wrong count and the twin would not be tested.
    replaceOnce(table, "WCTABLE 9486\r\n", "WCTABLE 9487\r\n0x301c\t0x8160\r\n");
    EXPECT_EQ(generate(table), 1);
    EXPECT_NE(messages_.find("U+301C"), std::string::npos) << messages_;
}

}  // namespace
