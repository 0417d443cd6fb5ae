// SPDX-License-Identifier: MIT
#pragma once
// The two questions a restoration may ask before it writes: whether to
// replace what stands at the target (or restore beside it), and whether to
// go on although the restored bytes do not have the shape the target's name
// promises (the answers are likely wrong). Both are built from the facts of
// the restoration's plan; nothing here looks at a file.

#include "core/files/restore_plan.hpp"
#include "ui/dialogs/dialog_service.hpp"

#include <QString>
#include <filesystem>
#include <sys/types.h>

namespace anshou {

enum class ReplaceAnswer { Replace, RestoreBeside, Cancel };
enum class MismatchAnswer { ReviewAnswers, RestoreAnyway };

// What the shape check found, before anything is written: when the kind's
// own integrity data failed, 「この解答では、内容が正しい PNG になりません。
// 解答のどれかが違っている可能性が高いです。」; otherwise the softer
// 「…「.tar」ファイルの形になりません。…」 for the target's type (its whole
// name when it has none).
QString shapeMismatchText(const std::filesystem::path& target, const ShapeJudgement& shape);

// The replace question's text: what stands at target (a file's size and
// modification time; a link's target and the size and time of what it leads
// to; the owner and permissions when they are not the user's), the size of
// what would replace it, and the mismatch warning first when the shape check
// found one.
QString replaceQuestionText(const std::filesystem::path& target, const StandingEntry& standing,
                            qint64 restoredSize, const ShapeJudgement& shape);

// 「置き換える」「別の名前で復元」「キャンセル」 about the plan's target;
// キャンセル is the default.
ReplaceAnswer askReplace(DialogService& dialogs, QWidget* parent, const RestorePlan& plan);

// 「解答を見直す」 (the default) or 「このまま復元する」.
MismatchAnswer askShapeMismatch(DialogService& dialogs, QWidget* parent, const std::filesystem::path& target,
                                const ShapeJudgement& shape);

// A size in the units of the progress and file dialogs, then exactly:
// "300.00 MiB（314,572,800 バイト）".
QString sizeText(qint64 bytes);

// Permission bits as ls shows them, then in octal: "rw-rw-rw-（0666）".
QString permissionsText(mode_t permissions);

}  // namespace anshou
