/*
 * Turns Qt text into file-system paths and back through QFile's file-name encoding, with byte
 * strings in between.
 */
#include "paths.hpp"

#include <QFile>

namespace anshou {

std::filesystem::path pathFromQString(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

QString pathToQString(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace anshou
