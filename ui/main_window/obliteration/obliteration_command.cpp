#include "obliteration_command.hpp"

#include "dialog_service.hpp"
#include "file_operation.hpp"
#include "obliterate.hpp"
#include "paths.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <new>
#include <optional>

namespace anshou {

namespace {

QString quoted(const std::filesystem::path& path) {
    return QStringLiteral("「") + pathToQString(path) + QStringLiteral("」");
}

// A count as it is said: 1つ to 9つ, then 10個 and on, where つ no longer reads.
QString countOf(std::uint64_t count) {
    return QString::number(count) + (count < 10 ? QStringLiteral("つ") : QStringLiteral("個"));
}

QString refusalText(const ObliterationRefused& refusal) {
    const QString file = quoted(refusal.path());
    using Reason = ObliterationRefused::Reason;
    switch (refusal.reason()) {
    case Reason::SymbolicLink:
        return file + QStringLiteral("はシンボリックリンク（リンク先：") +
               pathToQString(refusal.linkTarget()) + QStringLiteral("）のため、抹殺できません。") +
               u'\n' + QStringLiteral("リンク先のファイルを抹殺するには、そのファイル自身を選んでください。");
    case Reason::OtherNames:
        return file + QStringLiteral("にはほかにも名前（ハードリンク）が") + countOf(refusal.otherNames()) +
               QStringLiteral("あるため、抹殺できません。") + u'\n' +
               QStringLiteral("抹殺すると、ほかの名前から見える中身まで消えてしまいます。");
    case Reason::Replaced:
        return file + QStringLiteral("は確認の間に別のファイルに置き換えられたため、抹殺を中止しました。") +
               u'\n' + QStringLiteral("どのファイルも変更していません。");
    case Reason::RenamedWhileOverwritten:
        return file + QStringLiteral("の中身はすべて 0 で上書きしましたが、その間に名前が別のファイルを指すように") +
               QStringLiteral("なったため、削除はしていません。");
    }
    return file + QStringLiteral("は抹殺できません。");
}

// One step of the command: a refusal, or a want of memory, is shown like a
// failed file operation, once the cursor is back to normal. Both are caught
// inside the work, which runs off this thread, and shown once it is over.
bool runStep(QWidget* window, DialogService& dialogs, const QString& path, RunKind kind,
             const FileWork& step) {
    std::optional<ObliterationRefused> refused;
    bool outOfMemory = false;
    const bool ran = runFileOperation(window, dialogs, QString(), kind, [&](const RunControl& control) {
        try {
            step(control);
        } catch (const ObliterationRefused& refusal) {
            refused = refusal;
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    if (!refused && !outOfMemory) return ran;
    const QString failure = refused ? refusalText(*refused)
                                    : QStringLiteral("メモリが足りないため、「") + path + QStringLiteral("」") +
                                          QStringLiteral("の抹殺を中止しました。");
    dialogs.ShowMessage(window, failure, MessageStyle::OkOnly);
    return false;
}

}  // namespace

void runObliterationCommand(QWidget* window, DialogService& dialogs,
                            ObliterationObserver* observer) {
    const QString path = dialogs.ChooseFile(window, QStringLiteral("すべてのファイル|*.*"),
                                            QStringLiteral("抹殺ファイルを選択"));
    if (path.isEmpty()) return;

    // Opened before the question and held until the end, so that what is
    // zeroed is the file the user saw named, never what the name points to
    // by the time the answer comes; a file that cannot be obliterated is
    // refused before the user is asked.
    std::optional<FileToObliterate> chosen;
    if (!runStep(window, dialogs, path, RunKind::Other,
                 [&](const RunControl&) { chosen.emplace(FileToObliterate::open(pathFromQString(path))); }))
        return;

    const QString question = path + QStringLiteral("を完全に削除します") + u'\n' +
                             QStringLiteral("復元できませんがよろしいですか？");
    // Anything but Yes (also a box closed without an answer) leaves the file alone.
    if (dialogs.ShowMessage(window, question, MessageStyle::YesNoCritical,
                            QStringLiteral("ファイルの抹殺")) != kAnswerYes)
        return;

    // The cursor waits while the file is overwritten; the caption stays.
    if (!runStep(window, dialogs, path, RunKind::Obliteration, [&](const RunControl& control) {
            ObliterateFile(std::move(*chosen), observer, control);
        }))
        return;
    dialogs.ShowMessage(window, path + QStringLiteral("を削除しました。"), MessageStyle::OkOnly);
}

}  // namespace anshou
