// SPDX-License-Identifier: MIT
#include "ui/main_window/obliteration/obliteration_command.hpp"

#include "ui/dialogs/dialog_service.hpp"
#include "ui/run/file_operation.hpp"
#include "core/files/obliterate.hpp"
#include "ui/adapters/paths.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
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
                   u'\n' +
                   QStringLiteral("リンク先のファイルを抹殺するには、そのファイル自身を選んでください。");
        case Reason::OtherNames:
            return file + QStringLiteral("にはほかにも名前（ハードリンク）が") +
                   countOf(refusal.otherNames()) + QStringLiteral("あるため、抹殺できません。") + u'\n' +
                   QStringLiteral("抹殺すると、ほかの名前から見える中身まで消えてしまいます。");
        case Reason::Replaced:
            return file +
                   QStringLiteral("は確認の間に別のファイルに置き換えられたため、抹殺を中止しました。") +
                   u'\n' + QStringLiteral("どのファイルも変更していません。");
        case Reason::RenamedWhileOverwritten:
            return file +
                   QStringLiteral(
                       "の中身はすべて 0 で上書きしましたが、その間に名前が別のファイルを指すように") +
                   QStringLiteral("なったため、削除はしていません。");
    }
    return file + QStringLiteral("は抹殺できません。");
}

// One step of the command, run off this thread: a refusal, or a want of
// memory, is shown like a failed file operation, once the cursor is back to
// normal. Both are caught inside the work and shown once it is over; next
// runs only after a step that went through.
void runStep(QWidget* window, DialogService& dialogs, const QString& path, RunKind kind, FileWork step,
             std::function<void()> next) {
    struct Outcome {
        std::optional<ObliterationRefused> refused;
        bool outOfMemory = false;
    };
    auto outcome = std::make_shared<Outcome>();
    RunRequest request{QString(), kind, path.section(u'/', -1), {}};
    startFileOperation(
        window, dialogs, request,
        [outcome, step = std::move(step)](const RunControl& control) {
            try {
                step(control);
            } catch (const ObliterationRefused& refusal) {
                outcome->refused = refusal;
            } catch (const std::bad_alloc&) {
                outcome->outOfMemory = true;
            }
        },
        [window, &dialogs, path, outcome, next = std::move(next)](bool ran) {
            if (!outcome->refused && !outcome->outOfMemory) {
                if (ran) next();
                return;
            }
            const QString failure = outcome->refused
                                        ? refusalText(*outcome->refused)
                                        : QStringLiteral("メモリが足りないため、「") + path +
                                              QStringLiteral("」") + QStringLiteral("の抹殺を中止しました。");
            dialogs.ShowMessage(window, failure, MessageStyle::OkOnly);
        });
}

}  // namespace

void runObliterationCommand(QWidget* window, DialogService& dialogs, ObliterationObserver* observer) {
    const QString path = dialogs.ChooseFile(window, QStringLiteral("すべてのファイル|*.*"),
                                            QStringLiteral("抹殺ファイルを選択"));
    if (path.isEmpty()) return;

    // Opened before the question and held until the end, so that what is
    // zeroed is the file the user saw named, never what the name points to
    // by the time the answer comes; a file that cannot be obliterated is
    // refused before the user is asked.
    auto chosen = std::make_shared<std::optional<FileToObliterate>>();
    const auto overwrite = [window, &dialogs, path, chosen, observer] {
        // The cursor waits while the file is overwritten; the caption stays.
        runStep(
            window, dialogs, path, RunKind::Obliteration,
            [chosen, observer](const RunControl& control) {
                ObliterateFile(std::move(**chosen), observer, control);
            },
            [window, &dialogs, path] {
                dialogs.ShowMessage(window, path + QStringLiteral("を削除しました。"), MessageStyle::OkOnly);
            });
    };
    const auto confirm = [window, &dialogs, path, overwrite] {
        const QString question = path + QStringLiteral("を完全に削除します") + u'\n' +
                                 QStringLiteral("復元できませんがよろしいですか？");
        // Anything but Yes (also a box closed without an answer) leaves the file alone.
        if (dialogs.ShowMessage(window, question, MessageStyle::YesNoCritical,
                                QStringLiteral("ファイルの抹殺")) != kAnswerYes)
            return;
        overwrite();
    };
    runStep(
        window, dialogs, path, RunKind::Other,
        [chosen, path](const RunControl&) { chosen->emplace(FileToObliterate::open(pathFromQString(path))); },
        confirm);
}

}  // namespace anshou
