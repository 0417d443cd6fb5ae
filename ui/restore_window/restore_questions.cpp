// SPDX-License-Identifier: MIT
#include "ui/restore_window/restore_questions.hpp"

#include <QFileInfo>
#include <QLocale>
#include <sys/stat.h>

namespace anshou {

namespace {

const QString kTitle = QStringLiteral("ファイルの復元");

// ".tar" for "旅行の記録2026.tar", ".tar.gz" for a compressed tar.
QString extensionOf(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) return name;
    const QString complete = QFileInfo(path).completeSuffix();
    if (complete.endsWith(QStringLiteral("tar.") + suffix, Qt::CaseInsensitive))
        return u'.' + complete.right(suffix.size() + 4);
    return u'.' + suffix;
}

}  // namespace

StandingFile standingFileAt(const std::filesystem::path& path) {
    StandingFile standing;
    standing.path = QString::fromStdU16String(path.u16string());
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return standing;
    standing.size = static_cast<qint64>(status.st_size);
    standing.modified = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(status.st_mtim.tv_sec) * 1000 +
                                                       status.st_mtim.tv_nsec / 1000000);
    return standing;
}

QString sizeText(qint64 bytes) {
    const QLocale locale(QLocale::Japanese, QLocale::Japan);
    QString exact = locale.toString(bytes) + QStringLiteral(" バイト");
    if (bytes < 1024) return exact;
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat) + QStringLiteral("（") +
           exact + QStringLiteral("）");
}

QString shapeMismatchText(const QString& targetPath) {
    return QStringLiteral("復元した内容が「") + extensionOf(targetPath) +
           QStringLiteral("」ファイルの形になっていません。解答が違っている可能性があります。");
}

QString replaceQuestionText(const StandingFile& standing, qint64 restoredSize, bool shapeMismatch,
                            const QString& targetPathForWarning) {
    QString text;
    if (shapeMismatch) text += shapeMismatchText(targetPathForWarning) + QStringLiteral("\n\n");
    text += QStringLiteral("「") + standing.path + QStringLiteral("」はすでにあります。\n\n");
    // One fact a line, as file managers show them, so no line wraps midway.
    text += QStringLiteral("今あるファイル\n  大きさ：") + sizeText(standing.size) + u'\n';
    if (standing.modified.isValid())
        text += QStringLiteral("  更新日時：") +
                standing.modified.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + u'\n';
    text += QStringLiteral("復元するファイル\n  大きさ：") + sizeText(restoredSize) + QStringLiteral("\n\n");
    text += QStringLiteral("置き換えると、今あるファイルは元に戻せません。");
    return text;
}

ReplaceAnswer askReplace(DialogService& dialogs, QWidget* parent, const StandingFile& standing,
                         qint64 restoredSize, bool shapeMismatch) {
    ChoiceQuestion question;
    question.title = kTitle;
    question.text = replaceQuestionText(standing, restoredSize, shapeMismatch, standing.path);
    question.buttons = {QStringLiteral("置き換える"), QStringLiteral("別の名前で復元"),
                        QStringLiteral("キャンセル")};
    question.safeAnswer = 2;
    question.accessKeys = QStringLiteral("RNC");
    switch (dialogs.AskChoice(parent, question)) {
        case 0:
            return ReplaceAnswer::Replace;
        case 1:
            return ReplaceAnswer::RestoreBeside;
        default:
            return ReplaceAnswer::Cancel;
    }
}

MismatchAnswer askShapeMismatch(DialogService& dialogs, QWidget* parent, const QString& targetPath) {
    ChoiceQuestion question;
    question.title = kTitle;
    question.text = shapeMismatchText(targetPath);
    question.buttons = {QStringLiteral("解答を見直す"), QStringLiteral("このまま復元する")};
    question.safeAnswer = 0;
    question.accessKeys = QStringLiteral("RA");
    return dialogs.AskChoice(parent, question) == 1 ? MismatchAnswer::RestoreAnyway
                                                    : MismatchAnswer::ReviewAnswers;
}

}  // namespace anshou
