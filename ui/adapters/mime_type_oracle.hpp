// SPDX-License-Identifier: MIT
#pragma once
// The file types of the restoration's shape check, from the desktop's shared
// MIME database: the type of a name by its glob, the type of bytes by their
// magic, and the subclass tree. Which types have magic at all is read from
// the database's own "magic" files, so no signature is written down here.

#include "core/files/shape_check.hpp"

#include <QMimeDatabase>
#include <QSet>
#include <QString>
#include <QStringList>

namespace anshou {

class MimeTypeOracle final : public FileTypeOracle {
public:
    // Reads the magic files of every MIME folder of the data directories.
    MimeTypeOracle();
    // Takes the magic files given, for tests.
    explicit MimeTypeOracle(const QStringList& magicFiles);

    NameShape shapeOfName(const std::filesystem::path& fileName) const override;
    bool startFitsName(std::span<const std::uint8_t> start,
                       const std::filesystem::path& fileName) const override;

    // Whether the database holds magic for the type (by its own name).
    bool hasMagic(const QString& mimeName) const { return withMagic_.contains(mimeName); }

private:
    // The nearest of type and its ancestors that has magic, or an empty text.
    QString recognisableAncestor(const QMimeType& type) const;
    QList<QMimeType> typesOfName(const std::filesystem::path& fileName) const;

    QMimeDatabase database_;
    QSet<QString> withMagic_;
};

// The MIME type names that a file in the shared MIME database's binary
// "magic" format gives rules for. Empty when the file is missing or not in
// that format.
QSet<QString> typesWithMagic(const QString& magicFile);

}  // namespace anshou
