// SPDX-License-Identifier: MIT
#include "ui/dialogs/dialog_language.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace anshou {

namespace {

// Qt 6 asks for the file type words ("Folder", "Drive", ...) under the
// context QAbstractFileIconProvider, while the Japanese catalogue still holds
// them under QFileDialog, so the type column would show them in English.
class FileTypeWordsTranslator final : public QTranslator {
public:
    explicit FileTypeWordsTranslator(const QTranslator& catalogue) : catalogue_(catalogue) {}

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        QString text = catalogue_.translate("QFileDialog", sourceText, disambiguation, n);
        if (text.isEmpty() && disambiguation)
            text = catalogue_.translate("QFileDialog", sourceText, nullptr, n);
        return text;
    }

private:
    const QTranslator& catalogue_;
};

}  // namespace

bool installJapaneseDialogTexts() {
    static QTranslator catalogue;
    static FileTypeWordsTranslator fileTypeWords(catalogue);
    static const bool loaded = [] {
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        // File type names come from the MIME database in the default locale's language.
        QLocale::setDefault(japanese);
        if (!catalogue.load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            return false;
        QCoreApplication::installTranslator(&catalogue);
        // Installed last, so asked first; it answers for its one context only.
        QCoreApplication::installTranslator(&fileTypeWords);
        return true;
    }();
    return loaded;
}

}  // namespace anshou
