// SPDX-License-Identifier: MIT
#include "ui/restore_window/restore_questions.hpp"

#include "core/files/restore_target.hpp"
#include "ui/adapters/paths.hpp"

#include <QDateTime>
#include <QLocale>

namespace anshou {

namespace {

const QString kTitle = QStringLiteral("ファイルの復元");

QString timeText(const EntryFacts& facts) {
    // Whole seconds and nanoseconds are joined into milliseconds: 10 s and 250,000,000 ns give
    // 10,250 ms. The format stops at seconds, so the fraction is not shown.
    return QDateTime::fromMSecsSinceEpoch(facts.modifiedSeconds * 1000 + facts.modifiedNanoseconds / 1000000)
        .toLocalTime()
        .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The number is shown even when a name is known; an empty ownerName leaves the UID alone.
QString ownerText(const StandingEntry& standing) {
    QString uid = QStringLiteral("UID ") + QString::number(standing.seen().owner);
    if (standing.ownerName.empty()) return uid;
    return QString::fromStdString(standing.ownerName) + QStringLiteral("（") + uid + QStringLiteral("）");
}

// One fact a line, as file managers show them, so no line wraps midway.
QString standingText(const StandingEntry& standing) {
    const EntryFacts& seen = standing.seen();
    QString text;
    QString about = QStringLiteral("  ");
    // Sets the heading and the prefix for the fact lines below. For a link that leads somewhere,
    // those lines are worded as facts of its target, not of the link itself.
    switch (standing.kind) {
        case StandingKind::Link:
        case StandingKind::DanglingLink:
            text += QStringLiteral("今あるリンク\n  リンク先：") + pathToQString(standing.linkText);
            if (standing.kind == StandingKind::DanglingLink) {
                // Nothing there to size or date.
                return text + QStringLiteral("（見つかりません）\n");
            }
            text += u'\n';
            about = QStringLiteral("  リンク先の");
            break;
        case StandingKind::Other:
            text += QStringLiteral(
                "今あるもの\n  種類：デバイスや名前付きパイプなど、通常のファイルではありません\n");
            break;
        // Any kind not named above is described as an ordinary file.
        default:
            text += QStringLiteral("今あるファイル\n");
            break;
    }
    text += about + QStringLiteral("大きさ：") + sizeText(seen.size) + u'\n';
    text += about + QStringLiteral("更新日時：") + timeText(seen) + u'\n';
    // Owner and permissions appear only when the entry belongs to someone else.
    if (!standing.ownedByUser) {
        text += about + QStringLiteral("所有者：") + ownerText(standing) + u'\n';
        text += about + QStringLiteral("アクセス権：") + permissionsText(seen.permissions) + u'\n';
    }
    return text;
}

QString consequenceText(const StandingEntry& standing) {
    // Both link kinds count here: replacing either turns the link into the restored file and
    // leaves what it pointed to alone, so the warning about losing the present file is only for
    // non-links.
    const bool link = standing.kind == StandingKind::Link || standing.kind == StandingKind::DanglingLink;
    QString text =
        link ? QStringLiteral(
                   "置き換えると、リンクは復元したファイルに変わります（リンク先はそのまま残ります）。")
             : QStringLiteral("置き換えると、今あるファイルは元に戻せません。");
    // A dangling link is left out because it has no target whose owner could be named.
    if (!standing.ownedByUser && standing.kind != StandingKind::DanglingLink)
        text +=
            u'\n' + (link ? QStringLiteral("リンク先") : QStringLiteral("今あるファイル")) +
            QStringLiteral(
                "の所有者はあなたではありません。復元したファイルはあなたのものになり、所有者とアクセス権は引き継ぎません。");
    return text;
}

}  // namespace

QString sizeText(qint64 bytes) {
    // The locale is fixed, so the digits and separators match the Japanese text whatever the
    // user's own settings are.
    const QLocale locale(QLocale::Japanese, QLocale::Japan);
    QString exact = locale.toString(bytes) + QStringLiteral(" バイト");
    // Below 1024 the rounded form would add nothing: 1023 gives only the exact count, while 1536
    // gives 1.50 KiB followed by 1,536 bytes in brackets.
    if (bytes < 1024) return exact;
    // The units of the progress dialog and the file dialog: 1024-based, named so.
    return locale.formattedDataSize(bytes) + QStringLiteral("（") + exact + QStringLiteral("）");
}

// Shifts 6, 3 and 0 pick the owner, group and other bits in turn. 0644 becomes rw-r--r--（0644）.
// The set-ID and sticky bits show only in the octal part: 04755 reads rwxr-xr-x（4755）.
QString permissionsText(mode_t permissions) {
    QString symbols;
    for (int shift = 6; shift >= 0; shift -= 3) {
        symbols += (permissions >> shift) & 4 ? u'r' : u'-';
        symbols += (permissions >> shift) & 2 ? u'w' : u'-';
        symbols += (permissions >> shift) & 1 ? u'x' : u'-';
    }
    return symbols + QStringLiteral("（") +
           QStringLiteral("%1").arg(static_cast<uint>(permissions & 07777), 4, 8, QLatin1Char('0')) +
           QStringLiteral("）");
}

// Does not look at the verdict itself, so callers use it only for a mismatch. The firm wording
// needs both a certain judgement and a type to name; otherwise the softer text goes by the type in
// the target's name.
QString shapeMismatchText(const std::filesystem::path& target, const ShapeJudgement& shape) {
    // Nothing is written yet: the text speaks of what these answers would give.
    if (shape.certain && !shape.shownType.empty()) {
        QString type = QString::fromStdU16String(shape.shownType);
        bool latin = true;
        // One character outside ASCII is enough to drop the spaces, which set off only Latin type
        // names from the Japanese around them.
        for (const QChar c : type) latin = latin && c.unicode() < 0x80;
        if (latin) type = u' ' + type + u' ';
        // The kind's own checksums or structure failed: say so plainly.
        return QStringLiteral("この解答では、内容が正しい") + type +
               QStringLiteral("になりません。解答のどれかが違っている可能性が高いです。");
    }
    return QStringLiteral("この解答では、内容が「") + pathToQString(typeShownOfName(target)) +
           QStringLiteral("」ファイルの形になりません。解答が違っている可能性があります。");
}

// A mismatch warning comes first, ahead of the details of the two files, so that doubtful answers
// are noticed before the choice to overwrite.
QString replaceQuestionText(const std::filesystem::path& target, const StandingEntry& standing,
                            qint64 restoredSize, const ShapeJudgement& shape) {
    QString text;
    if (shape.verdict == ShapeVerdict::Mismatch)
        text += shapeMismatchText(target, shape) + QStringLiteral("\n\n");
    text += QStringLiteral("「") + pathToQString(target) + QStringLiteral("」はすでにあります。\n\n");
    text += standingText(standing);
    text += QStringLiteral("復元するファイル\n  大きさ：") + sizeText(restoredSize) + QStringLiteral("\n\n");
    text += consequenceText(standing);
    return text;
}

// The answer is an index into buttons, so the button order, safeAnswer, the letters in accessKeys
// and the cases below must change together. Any index other than 0 or 1 counts as Cancel, so
// nothing is replaced without an explicit choice.
ReplaceAnswer askReplace(DialogService& dialogs, QWidget* parent, const RestorePlan& plan) {
    ChoiceQuestion question;
    question.title = kTitle;
    question.text = replaceQuestionText(plan.paths.target, plan.standing, plan.restoredSize, plan.shape);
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

// Only index 1, the second button, restores despite the mismatch; every other result sends the
// user back to the answers. The order of buttons here is therefore part of the logic.
MismatchAnswer askShapeMismatch(DialogService& dialogs, QWidget* parent, const std::filesystem::path& target,
                                const ShapeJudgement& shape) {
    ChoiceQuestion question;
    question.title = kTitle;
    question.text = shapeMismatchText(target, shape);
    question.buttons = {QStringLiteral("解答を見直す"), QStringLiteral("このまま復元する")};
    question.safeAnswer = 0;
    question.accessKeys = QStringLiteral("RA");
    return dialogs.AskChoice(parent, question) == 1 ? MismatchAnswer::RestoreAnyway
                                                    : MismatchAnswer::ReviewAnswers;
}

}  // namespace anshou
