// SPDX-License-Identifier: MIT
#include "ui/desktop/file_drop.hpp"

#include "ui/dialogs/dialog_service.hpp"
#include "ui/adapters/file_error_text.hpp"
#include "ui/adapters/paths.hpp"
#include "ui/run/command_gate.hpp"
#include "ui/run/file_operation.hpp"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cerrno>
#include <filesystem>
#include <memory>

namespace anshou {

namespace {

// The path's bytes as the URL holds them: decoding to text first would turn
// bytes that are not UTF-8 into replacement characters.
std::string localPathBytes(const QUrl& url) {
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and each escape becomes
    // one byte: %E3%81%82 gives three bytes, %FF the single byte 0xFF.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

bool isLocal(const QUrl& url) {
    return url.isLocalFile() && (url.host().isEmpty() ||
                                 url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0);
}

// One filter serves the target and the controls inside it that take drops. It is the target's
// child and goes with it, while dialogs is held by reference and must outlive it.
class FileDropFilter final : public QObject {
public:
    FileDropFilter(QWidget* target, DialogService& dialogs, DroppedFileKind kind,
                   std::function<void(const QString&)> take)
        : QObject(target), target_(target), dialogs_(dialogs), kind_(kind), take_(std::move(take)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Enter and move get the same answer as the drop itself, so the user sees a refusal while
        // still dragging. Both event classes derive from QDropEvent, which makes the cast below
        // valid for all three.
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);
        // Text dragged into a text box stays the text box's business.
        if (!drop->mimeData() || !drop->mimeData()->hasUrls()) return false;

        const std::optional<QString> file =
            takesInput() ? droppableFile(drop->mimeData(), kind_) : std::nullopt;
        const Qt::DropAction action = harmlessAction(drop->possibleActions());
        if (!file || action == Qt::IgnoreAction) {
            // Refused, yet still reported as handled: otherwise a text box inside the target would
            // go on to treat the URL in its own way.
            drop->ignore();
            return true;
        }
        // The action is set before accept, because the one the source proposed could be a move.
        drop->setDropAction(action);
        drop->accept();
        // The timer's call gets its own copy of the path, since the event's data does not outlast
        // the drop. With target_ as context, the call is dropped if the target is destroyed first.
        if (type == QEvent::Drop) {
            // After the drop has been answered: what take shows (a message
            // box) must not hold the file manager waiting.
            QTimer::singleShot(0, target_, [this, path = *file] {
                runCommand([this, path] { takeFileOnceLookedAt(target_, dialogs_, path, take_); });
            });
        }
        return true;
    }

private:
    bool takesInput() const {
        // A disabled window's controls are disabled too.
        return target_->isEnabled() && !QApplication::activeModalWidget();
    }

    // Never a move: the source would delete the file once it is dropped.
    static Qt::DropAction harmlessAction(Qt::DropActions possible) {
        // Copy is preferred to link. A source that offers only a move ends at IgnoreAction, and
        // the drop is refused.
        if (possible & Qt::CopyAction) return Qt::CopyAction;
        if (possible & Qt::LinkAction) return Qt::LinkAction;
        return Qt::IgnoreAction;
    }

    QWidget* target_;
    DialogService& dialogs_;
    DroppedFileKind kind_;
    std::function<void(const QString&)> take_;
};

}  // namespace

std::optional<QString> droppableFile(const QMimeData* data, DroppedFileKind kind) {
    if (!data) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    // Several files at once are refused as a whole; none of them is picked.
    if (urls.size() != 1 || !isLocal(urls.constFirst())) return std::nullopt;
    const std::string bytes = localPathBytes(urls.constFirst());
    // An escape such as %00 decodes to a NUL, which no file name can hold. The test for empty also
    // keeps the call to back() below valid.
    if (bytes.empty() || bytes.find('\0') != std::string::npos) return std::nullopt;
    const std::filesystem::path path(bytes);
    const std::optional<QString> exact = exactPathText(path);
    if (!exact) return std::nullopt;
    // A path with a slash at its end can only name a folder.
    if (bytes.back() == '/') return std::nullopt;
    if (kind == DroppedFileKind::QuestionFile && !HasQuestionFileName(path)) return std::nullopt;
    return *exact;
}

// No text means that the path may be taken. The path must be one that pathFromQString accepts, or
// that call throws; those from droppableFile have passed the same test.
std::optional<QString> notAFileText(const QString& path, const GivenFile& given) {
    switch (given.kind) {
        case GivenKind::Missing:
            return QStringLiteral("ファイル「") + path + QStringLiteral("」が見つかりません。");
        case GivenKind::Unreadable:
            return fileErrorText(FileError(FileOp::Inspect, pathFromQString(path), given.error));
        case GivenKind::Folder:
            // A folder comes with no failed system call to report, so EISDIR supplies the reason.
            return fileErrorText(FileError(FileOp::Open, pathFromQString(path), EISDIR));
        default:
            return std::nullopt;
    }
}

void takeFileOnceLookedAt(QWidget* window, DialogService& dialogs, const QString& path,
                          std::function<void(const QString&)> take) {
    // Shared by the work, which fills it in, and the closing step, which reads it, so it lasts as
    // long as either needs it.
    auto given = std::make_shared<GivenFile>();
    startFileOperation(
        window, dialogs, RunRequest{QString(), RunKind::Other, path.section(u'/', -1), {}},
        [given, file = pathFromQString(path)](const RunControl&) { *given = LookAtGivenFile(file); },
        [window = QPointer<QWidget>(window), &dialogs, path, given, take = std::move(take)](bool ended) {
            // The QPointer turns null if the window was destroyed during the look; then neither
            // the message nor take has anywhere to go.
            if (!ended || !window) return;
            if (const auto refusal = notAFileText(path, *given))
                dialogs.ShowMessage(window, *refusal, MessageStyle::OkOnly);
            else take(path);
        });
}

void acceptFileDrops(QWidget* target, DialogService& dialogs, DroppedFileKind kind,
                     std::function<void(const QString&)> take) {
    auto* filter = new FileDropFilter(target, dialogs, kind, std::move(take));
    // A control that accepts drops itself receives them before its parent, so it needs the filter
    // too. Only the controls that exist and accept drops at this moment are covered, so call this
    // once the target's contents are built.
    for (QWidget* inside : target->findChildren<QWidget*>())
        if (inside->acceptDrops()) inside->installEventFilter(filter);
    target->setAcceptDrops(true);
    target->installEventFilter(filter);
}

}  // namespace anshou
