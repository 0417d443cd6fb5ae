// SPDX-License-Identifier: MIT
#pragma once
// Small file helpers for tests: a scratch folder and whole-file reads/writes.

#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

namespace anshou::testing {

class TempDir {
public:
    TempDir();
    // Removes everything below it, names that are not UTF-8 included, which
    // QTemporaryDir would leave behind.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path() const;
    std::filesystem::path file(const std::string& name) const { return path() / name; }
    QString qfile(const QString& name) const;

private:
    QTemporaryDir dir_;
};

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace anshou::testing
