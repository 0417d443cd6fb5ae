// SPDX-License-Identifier: MIT
#include "tests/support/temp_dir.hpp"

#include <QFile>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace anshou::testing {

// Gives a test a scratch folder that lasts as long as its object, and whole-file byte helpers that
// turn a failure into std::runtime_error.
TempDir::TempDir() {
    if (!dir_.isValid()) throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // Takes the error of a failed removal, which would otherwise be thrown out of the destructor
    // and end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path(), ignored);
}

std::filesystem::path TempDir::path() const {
    return std::filesystem::path(QFile::encodeName(dir_.path()).toStdString());
}

QString TempDir::qfile(const QString& name) const { return dir_.path() + u'/' + name; }

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that did not open leaves the stream failed, so this check covers the open too.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace anshou::testing
