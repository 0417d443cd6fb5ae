// SPDX-License-Identifier: MIT
#include "ui/adapters/paths.hpp"

#include "ui/adapters/file_error_text.hpp"
#include "core/disk/file_io.hpp"

#include <QFile>
#include <cerrno>

namespace anshou {

bool namesPathExactly(const QString& text) {
    if (text.contains(QChar(0xFFFD)) || text.contains(QChar(0))) return false;
    // The trip to bytes and back catches what the two tests above do not, such as a lone
    // surrogate, which does not come back as it was.
    return QFile::decodeName(QFile::encodeName(text)) == text;
}

std::filesystem::path pathFromQString(const QString& text) {
    // Built before the check so that the error can carry the path it is about.
    std::filesystem::path path(QFile::encodeName(text).toStdString());
    if (!namesPathExactly(text)) throw FileError(FileOp::Open, std::move(path), EILSEQ);
    return path;
}

QString pathToQString(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::optional<QString> exactPathText(const std::filesystem::path& path) {
    const QString text = pathToQString(path);
    // The text must survive its own round trip and also give back the path's very bytes. A name
    // holding the byte 0xFF, for example, shows as U+FFFD and yields nothing.
    if (!namesPathExactly(text) || QFile::encodeName(text).toStdString() != path.native())
        return std::nullopt;
    return text;
}

QString inexactPathText(const QString& text) {
    return fileErrorText(FileError(FileOp::Open, QFile::encodeName(text).toStdString(), EILSEQ));
}

}  // namespace anshou
