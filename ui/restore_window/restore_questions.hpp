// SPDX-License-Identifier: MIT
#pragma once
// The two questions a restoration may ask before it writes: whether to
// replace the file that stands at the target (or restore beside it), and
// whether to go on although the restored bytes do not have the shape the
// target's name promises (the answers are likely wrong).

#include "ui/dialogs/dialog_service.hpp"

#include <QDateTime>
#include <QString>
#include <filesystem>

namespace anshou {

enum class ReplaceAnswer { Replace, RestoreBeside, Cancel };
enum class MismatchAnswer { ReviewAnswers, RestoreAnyway };

// What the user sees of the file that stands at the target.
struct StandingFile {
    QString path;
    qint64 size = 0;
    QDateTime modified;
};

// The entry at path as it stands, a link itself rather than what it points
// to (the link is what a replacement replaces); size 0 and no time when
// nothing can be seen there.
StandingFile standingFileAt(const std::filesystem::path& path);

// 「復元した内容が「.tar」ファイルの形になっていません。…」 for the target's
// extension (its whole name when it has none).
QString shapeMismatchText(const QString& targetPath);

// The replace question's text: the file that stands there with its size and
// modification time, the size of what would replace it, and the mismatch
// warning first when the shape check found one.
QString replaceQuestionText(const StandingFile& standing, qint64 restoredSize, bool shapeMismatch,
                            const QString& targetPathForWarning);

// 「置き換える」「別の名前で復元」「キャンセル」; キャンセル is the default.
ReplaceAnswer askReplace(DialogService& dialogs, QWidget* parent, const StandingFile& standing,
                         qint64 restoredSize, bool shapeMismatch);

// 「解答を見直す」 (the default) or 「このまま復元する」.
MismatchAnswer askShapeMismatch(DialogService& dialogs, QWidget* parent, const QString& targetPath);

// A size as file managers show it: "300 MB (314,572,800 バイト)".
QString sizeText(qint64 bytes);

}  // namespace anshou
