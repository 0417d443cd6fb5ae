// SPDX-License-Identifier: MIT
#include "ui/desktop/file_drop.hpp"

#include "ui/adapters/paths.hpp"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <system_error>

namespace anshou {

namespace {

// The path's bytes as the URL holds them: decoding to text first would turn
// bytes that are not UTF-8 into replacement characters.
std::string localPathBytes(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

bool isLocal(const QUrl& url) {
    return url.isLocalFile() && (url.host().isEmpty() ||
                                 url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0);
}

class FileDropFilter final : public QObject {
public:
    FileDropFilter(QWidget* target, DroppedFileKind kind, std::function<void(const QString&)> take)
        : QObject(target), target_(target), kind_(kind), take_(std::move(take)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);
        // Text dragged into a text box stays the text box's business.
        if (!drop->mimeData() || !drop->mimeData()->hasUrls()) return false;

        const std::optional<QString> file =
            takesInput() ? droppableFile(drop->mimeData(), kind_) : std::nullopt;
        const Qt::DropAction action = harmlessAction(drop->possibleActions());
        if (!file || action == Qt::IgnoreAction) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(action);
        drop->accept();
        if (type == QEvent::Drop) {
            // After the drop has been answered: what take shows (a message
            // box) must not hold the file manager waiting.
            QTimer::singleShot(0, target_, [take = take_, path = *file] { take(path); });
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
        if (possible & Qt::CopyAction) return Qt::CopyAction;
        if (possible & Qt::LinkAction) return Qt::LinkAction;
        return Qt::IgnoreAction;
    }

    QWidget* target_;
    DroppedFileKind kind_;
    std::function<void(const QString&)> take_;
};

}  // namespace

std::optional<QString> droppableFile(const QMimeData* data, DroppedFileKind kind) {
    if (!data) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !isLocal(urls.constFirst())) return std::nullopt;
    const std::string bytes = localPathBytes(urls.constFirst());
    if (bytes.empty() || bytes.find('\0') != std::string::npos) return std::nullopt;
    const std::filesystem::path path(bytes);
    const std::optional<QString> exact = exactPathText(path);
    if (!exact) return std::nullopt;
    const QString& text = *exact;

    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return std::nullopt;
    if (kind == DroppedFileKind::QuestionFile && !text.endsWith(QStringLiteral(".mon"), Qt::CaseInsensitive))
        return std::nullopt;
    return text;
}

void acceptFileDrops(QWidget* target, DroppedFileKind kind, std::function<void(const QString&)> take) {
    auto* filter = new FileDropFilter(target, kind, std::move(take));
    for (QWidget* inside : target->findChildren<QWidget*>())
        if (inside->acceptDrops()) inside->installEventFilter(filter);
    target->setAcceptDrops(true);
    target->installEventFilter(filter);
}

}  // namespace anshou
