// SPDX-License-Identifier: MIT
#include "ui/adapters/mime_type_oracle.hpp"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <optional>

namespace anshou {

namespace {

const QString kOctetStream = QStringLiteral("application/octet-stream");
const QString kPlainText = QStringLiteral("text/plain");

QString nameText(const std::filesystem::path& fileName) {
    return QString::fromStdU16String(fileName.filename().u16string());
}

// A decimal number as the magic format writes it; false when none is there.
bool skipNumber(const QByteArray& data, qsizetype& at) {
    const qsizetype first = at;
    while (at < data.size() && data[at] >= '0' && data[at] <= '9') ++at;
    return at > first;
}

// Skips one rule line: [indent]">"offset"="length(2 bytes, big-endian) value
// ["&" mask]["~" word size]["+" range]"\n". False when the data is not in
// the format.
bool skipRule(const QByteArray& data, qsizetype& at) {
    skipNumber(data, at);
    if (at >= data.size() || data[at] != '>') return false;
    ++at;
    if (!skipNumber(data, at) || at >= data.size() || data[at] != '=') return false;
    ++at;
    if (at + 2 > data.size()) return false;
    const qsizetype length =
        (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]);
    at += 2 + length;
    if (at < data.size() && data[at] == '&') at += 1 + length;
    if (at < data.size() && data[at] == '~') {
        ++at;
        skipNumber(data, at);
    }
    if (at < data.size() && data[at] == '+') {
        ++at;
        skipNumber(data, at);
    }
    if (at >= data.size() || data[at] != '\n') return false;
    ++at;
    return true;
}

QStringList magicFilesOfDataDirectories() {
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString magic = QDir(folder).filePath(QStringLiteral("mime/magic"));
        if (QFile::exists(magic)) files.append(magic);
    }
    return files;
}

}  // namespace

QSet<QString> typesWithMagic(const QString& magicFile) {
    QFile file(magicFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    static const QByteArray header("MIME-Magic\0\n", 12);
    if (!data.startsWith(header)) return {};
    QSet<QString> types;
    qsizetype at = header.size();
    while (at < data.size()) {
        // "[priority:type]\n" opens the rules of one type.
        if (data[at] != '[') return types;
        const qsizetype end = data.indexOf("]\n", at);
        const qsizetype colon = data.indexOf(':', at);
        if (end < 0 || colon < 0 || colon > end) return types;
        types.insert(QString::fromLatin1(data.mid(colon + 1, end - colon - 1)));
        at = end + 2;
        while (at < data.size() && data[at] != '[')
            if (!skipRule(data, at)) return types;
    }
    return types;
}

MimeTypeOracle::MimeTypeOracle() : MimeTypeOracle(magicFilesOfDataDirectories()) {}

MimeTypeOracle::MimeTypeOracle(const QStringList& magicFiles) {
    for (const QString& file : magicFiles)
        for (const QString& name : typesWithMagic(file)) {
            // The database may know the type under another (its main) name.
            withMagic_.insert(name);
            const QMimeType type = database_.mimeTypeForName(name);
            if (type.isValid()) withMagic_.insert(type.name());
        }
    withMagic_.remove(kOctetStream);
    withMagic_.remove(kPlainText);
}

QString MimeTypeOracle::recognisableAncestor(const QMimeType& type) const {
    if (hasMagic(type.name())) return type.name();
    // A type known by its name only may still be built on one with magic: an
    // office document is a zip, a compressed tar is a gzip.
    for (const QString& ancestor : type.allAncestors())
        if (hasMagic(ancestor)) return ancestor;
    return QString();
}

QList<QMimeType> MimeTypeOracle::typesOfName(const std::filesystem::path& fileName) const {
    return database_.mimeTypesForFileName(nameText(fileName));
}

NameShape MimeTypeOracle::shapeOfName(const std::filesystem::path& fileName) const {
    const QList<QMimeType> types = typesOfName(fileName);
    if (types.isEmpty()) return NameShape::Unknown;
    // A name that several types claim is judged only when they all agree.
    std::optional<NameShape> shape;
    for (const QMimeType& type : types) {
        NameShape own = NameShape::Unknown;
        if (type.inherits(kPlainText)) own = NameShape::Text;
        else if (!type.isDefault() && !recognisableAncestor(type).isEmpty()) own = NameShape::Signature;
        if (shape && *shape != own) return NameShape::Unknown;
        shape = own;
    }
    return *shape;
}

bool MimeTypeOracle::startFitsName(std::span<const std::uint8_t> start,
                                   const std::filesystem::path& fileName) const {
    const QMimeType found = database_.mimeTypeForData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(start.data()), static_cast<qsizetype>(start.size())));
    if (!found.isValid() || found.isDefault() || found.name() == kPlainText) return false;
    for (const QMimeType& type : typesOfName(fileName)) {
        const QString expected = recognisableAncestor(type);
        if (expected.isEmpty()) continue;
        if (found.inherits(expected)) return true;
        // The bytes show what the name's type is built on, its own finer
        // magic unmatched: a document written by a tool that orders a zip's
        // members its own way.
        if (hasMagic(found.name()) && type.inherits(found.name())) return true;
    }
    return false;
}

}  // namespace anshou
