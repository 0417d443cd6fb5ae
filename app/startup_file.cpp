// SPDX-License-Identifier: MIT
#include "app/startup_file.hpp"

#include "ui/dialogs/dialog_service.hpp"
#include "ui/adapters/file_error_text.hpp"
#include "core/disk/file_io.hpp"
#include "ui/main_window/main_window.hpp"
#include "ui/adapters/paths.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "ui/desktop/file_drop.hpp"
#include "ui/run/command_gate.hpp"
#include "ui/run/file_operation.hpp"
#include "core/files/given_file.hpp"

#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <system_error>

namespace anshou {

namespace {

constexpr int kNamesListed = 5;

QString quoted(const std::string& argument) {
    return QStringLiteral("「") + pathToQString(std::filesystem::path(argument)) + QStringLiteral("」");
}

QString severalFilesText(const std::vector<std::string>& arguments) {
    // One counter for every number in the message: 件 reads right at any
    // count, set off by a space as in the comparison's 「N 件のデータ」.
    QString text = QStringLiteral("開けるファイルは 1 件だけです。次の ") +
                   QString::number(arguments.size()) + QStringLiteral(" 件が渡されました：");
    for (std::size_t i = 0; i < arguments.size() && i < kNamesListed; ++i)
        text += u'\n' + quoted(arguments[i]);
    if (arguments.size() > kNamesListed)
        text += QStringLiteral("\nほか ") + QString::number(arguments.size() - kNamesListed) +
                QStringLiteral(" 件");
    return text;
}

}  // namespace

std::filesystem::path absoluteStartupPath(const std::filesystem::path& given) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(given, ignored);
    std::filesystem::path clean = absolute.root_path();
    for (const auto& part : absolute.relative_path())
        if (!part.empty() && part != ".") clean /= part;
    return clean;
}

namespace {

// What the file turned out to be, inside the command that looked at it.
void actOnGivenFile(MainWindow& window, DialogService& dialogs, const QString& text, const GivenFile& given) {
    auto refuse = [&](const QString& message) {
        dialogs.ShowMessage(&window, message, MessageStyle::OkOnly);
    };
    if (const auto refusal = notAFileText(text, given)) return refuse(*refusal);
    QString questionFile = text;
    if (given.kind == GivenKind::EncodedFile || given.kind == GivenKind::EncodedWithoutQuestionFile) {
        // An encoded file is restored with the question file it was written with.
        const std::optional<QString> foundText =
            given.kind == GivenKind::EncodedFile ? exactPathText(given.questionFile) : std::nullopt;
        if (!foundText) {
            QString expected = text;
            expected.chop(4);
            return refuse(
                QStringLiteral("暗証化ファイル「") + text + QStringLiteral("」の問題ファイル「") + expected +
                QStringLiteral(
                    ".mon」が見つかりません。暗証化ファイルは、同じフォルダーにある問題ファイルで復元します。"));
        }
        questionFile = *foundText;
    } else if (given.kind != GivenKind::QuestionFile) {
        window.takeFile(text);
        return;
    }
    if (auto* restore = qobject_cast<RestoreWindow*>(window.openRestoreWindowInCommand()))
        restore->readQuestionFile(questionFile);
}

// The start-up handling is one command: no other starts while its refusal
// is up or while the file is looked at.
void openStartupFilesInCommand(MainWindow& window, DialogService& dialogs,
                               const std::vector<std::string>& arguments) {
    auto refuse = [&](const QString& text) { dialogs.ShowMessage(&window, text, MessageStyle::OkOnly); };
    if (arguments.size() > 1) return refuse(severalFilesText(arguments));

    const std::string& argument = arguments.front();
    if (argument.empty()) return refuse(QStringLiteral("開くファイルの名前が空です。"));
    const std::filesystem::path path = absoluteStartupPath(std::filesystem::path(argument));
    // The windows hold paths as text: a name that does not come back from it
    // byte for byte would name another file.
    const std::optional<QString> exact = exactPathText(path);
    if (!exact)
        return refuse(QStringLiteral("ファイル名") + quoted(argument) +
                      QStringLiteral("には、このツールで扱えない文字が含まれているため、開けません。"));

    // Looked at off the window's thread: the device may not answer.
    auto given = std::make_shared<GivenFile>();
    startFileOperation(
        &window, dialogs, RunRequest{QString(), RunKind::Other, exact->section(u'/', -1), {}},
        [given, path](const RunControl&) { *given = LookAtGivenFile(path); },
        [&window, &dialogs, text = *exact, given](bool ended) {
            if (ended) actOnGivenFile(window, dialogs, text, *given);
        });
}

}  // namespace

void openStartupFiles(MainWindow& window, DialogService& dialogs, const std::vector<std::string>& arguments) {
    if (arguments.empty()) return;
    runCommand([&] { openStartupFilesInCommand(window, dialogs, arguments); });
}

namespace {

// Acts once, on the first exposure of the window, after the events that came
// with it (the window manager's placing among them) are handled.
class OnceExposed final : public QObject {
public:
    OnceExposed(QWindow* window, std::function<void()> action) : QObject(window), action_(std::move(action)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::move(action_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

void openStartupFilesOnceShown(MainWindow& window, DialogService& dialogs,
                               std::vector<std::string> arguments) {
    if (arguments.empty()) return;
    window.winId();  // the window's QWindow, made now if it is not yet
    new OnceExposed(window.windowHandle(), [&window, &dialogs, arguments = std::move(arguments)] {
        openStartupFiles(window, dialogs, arguments);
    });
}

}  // namespace anshou
