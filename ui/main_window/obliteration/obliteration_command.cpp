#include "obliteration_command.hpp"

#include "dialog_service.hpp"
#include "file_operation.hpp"
#include "obliterate.hpp"
#include "paths.hpp"

#include <QWidget>

namespace anshou {

void runObliterationCommand(QWidget* window, DialogService& dialogs,
                            ObliterationObserver* observer) {
    const QString path = dialogs.ChooseFile(window, QStringLiteral("すべてのファイル|*.*"),
                                            QStringLiteral("抹殺ファイルを選択"));
    if (path.isEmpty()) return;

    const QString question = path + QStringLiteral("を完全に削除します") + u'\n' +
                             QStringLiteral("復元できませんがよろしいですか？");
    // Anything but Yes (also a box closed without an answer) leaves the file alone.
    if (dialogs.ShowMessage(window, question, MessageStyle::YesNoCritical,
                            QStringLiteral("ファイルの抹殺")) != kAnswerYes)
        return;

    // The cursor waits while the file is overwritten; the caption stays.
    if (!runFileOperation(window, dialogs, QString(), RunKind::Obliteration, [&](const RunControl& control) {
            ObliterateFile(pathFromQString(path), observer, control);
        }))
        return;
    dialogs.ShowMessage(window, path + QStringLiteral("を削除しました。"), MessageStyle::OkOnly);
}

}  // namespace anshou
