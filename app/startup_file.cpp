// SPDX-License-Identifier: MIT
#include "app/startup_file.hpp"

#include "ui/dialogs/dialog_service.hpp"
#include "ui/adapters/file_error_text.hpp"
#include "core/disk/file_io.hpp"
#include "ui/main_window/main_window.hpp"
#include "ui/adapters/paths.hpp"
#include "ui/restore_window/restore_window.hpp"

#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <functional>
#include <optional>
#include <system_error>

namespace anshou {

namespace {

constexpr int kNamesListed = 5;

QString quoted(const std::string& argument) {
    return QStringLiteral("「") + pathToQString(std::filesystem::path(argument)) + QStringLiteral("」");
}

QString severalFilesText(const std::vector<std::string>& arguments) {
    // One counter for every number in the message: 件 reads right at any count.
    QString text = QStringLiteral("開けるファイルは1件だけです。次の") + QString::number(arguments.size()) +
                   QStringLiteral("件が渡されました：");
    for (std::size_t i = 0; i < arguments.size() && i < kNamesListed; ++i)
        text += u'\n' + quoted(arguments[i]);
    if (arguments.size() > kNamesListed)
        text += QStringLiteral("\nほか") + QString::number(arguments.size() - kNamesListed) +
                QStringLiteral("件");
    return text;
}

bool isQuestionFileName(const QString& path) {
    return path.endsWith(QStringLiteral(".mon"), Qt::CaseInsensitive);
}

bool isEncodedFileName(const QString& path) {
    return path.endsWith(QStringLiteral(".qu1"), Qt::CaseInsensitive);
}

// The question file an encoded file X.qu1 was written with: X.mon beside it,
// or, where names differ in case, a file named X with ".mon" in any case (as
// the restore window accepts it).
std::optional<std::filesystem::path> questionFileBeside(const std::filesystem::path& encoded) {
    std::string stem = encoded.filename().native();
    stem.resize(stem.size() - 4);
    const std::filesystem::path folder = encoded.parent_path();
    std::error_code error;
    const std::filesystem::path usual = folder / (stem + ".mon");
    if (std::filesystem::is_regular_file(usual, error)) return usual;
    // Stepped with an error code: a folder that fails to read on ends the walk.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().native();
        std::error_code ignored;
        if (name.size() == stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
            isQuestionFileName(QString::fromStdString(name)) && entry->is_regular_file(ignored))
            return entry->path();
    }
    return std::nullopt;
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

void openStartupFiles(MainWindow& window, DialogService& dialogs, const std::vector<std::string>& arguments) {
    if (arguments.empty()) return;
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

    const QString& text = *exact;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        const int code = error ? error.value() : ENOENT;
        if (code == ENOENT || code == ENOTDIR)
            return refuse(QStringLiteral("ファイル「") + text + QStringLiteral("」が見つかりません。"));
        return refuse(fileErrorText(FileError(FileOp::Inspect, path, code)));
    }
    if (std::filesystem::is_directory(status))
        return refuse(fileErrorText(FileError(FileOp::Open, path, EISDIR)));

    QString questionFile = text;
    if (isEncodedFileName(text)) {
        // An encoded file is restored with the question file it was written with.
        const auto found = questionFileBeside(path);
        const std::optional<QString> foundText = found ? exactPathText(*found) : std::nullopt;
        if (!foundText) {
            QString expected = text;
            expected.chop(4);
            return refuse(
                QStringLiteral("暗証化ファイル「") + text + QStringLiteral("」の問題ファイル「") + expected +
                QStringLiteral(
                    ".mon」が見つかりません。暗証化ファイルは、同じフォルダーにある問題ファイルで復元します。"));
        }
        questionFile = *foundText;
    } else if (!isQuestionFileName(text)) {
        window.takeChosenFile(text);
        return;
    }
    if (auto* restore = qobject_cast<RestoreWindow*>(window.openRestoreWindow()))
        restore->loadQuestionFile(questionFile);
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
