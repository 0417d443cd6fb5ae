// SPDX-License-Identifier: MIT
#include "ui/adapters/mime_type_oracle.hpp"

#include <QByteArray>
#include <QMimeType>
#include <QString>

namespace anshou {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

QString typeName(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

// Only the last component of the path is matched, and the file itself is not read. Several globs
// can fit one name, so the result may hold several types; it is empty when none fits.
std::vector<std::string> MimeTypeOracle::typesOfName(const std::filesystem::path& fileName) const {
    std::vector<std::string> names;
    const QString name = QString::fromStdU16String(fileName.filename().u16string());
    for (const QMimeType& type : database_.mimeTypesForFileName(name))
        names.push_back(type.name().toStdString());
    return names;
}

std::string MimeTypeOracle::typeOfContent(std::span<const std::uint8_t> start) const {
    // fromRawData wraps the caller's bytes without copying them; they need to live only for this
    // call, since just the type's name is kept.
    const QMimeType found = database_.mimeTypeForData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(start.data()), static_cast<qsizetype>(start.size())));
    // Plain text and unknown bytes are what the database says when no magic
    // matched: they show no type.
    if (!found.isValid() || found.isDefault() || found.name() == kPlainText) return {};
    return found.name().toStdString();
}

bool MimeTypeOracle::isKindOf(std::string_view type, std::string_view ancestor) const {
    const QMimeType own = database_.mimeTypeForName(typeName(type));
    // A name the database does not know has no place in its tree, so it is a kind of itself alone.
    if (!own.isValid()) return type == ancestor;
    return own.inherits(typeName(ancestor));
}

}  // namespace anshou
