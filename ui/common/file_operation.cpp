#include "file_operation.hpp"

#include "busy_caption.hpp"
#include "dialog_service.hpp"
#include "file_error_text.hpp"
#include "run_progress_dialog.hpp"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>

namespace anshou {

namespace {

// A run shorter than this shows nothing but its caption and cursor.
constexpr int kDialogDelayMs = 500;
// How often the bar follows the bytes done.
constexpr int kProgressPollMs = 100;

struct KindTexts {
    QString title;
    QString text;
    bool cancellable;
    QString cancelledMessage;  // empty: the result itself tells of the stop
};

KindTexts textsOf(RunKind kind) {
    switch (kind) {
    case RunKind::Encoding:
        return {QStringLiteral("暗証化"), QStringLiteral("ファイルを暗証化しています。"), true,
                QStringLiteral("暗証化をキャンセルしました。")};
    case RunKind::Restoration:
        return {QStringLiteral("復元"), QStringLiteral("ファイルを復元しています。"), true,
                QStringLiteral("復元をキャンセルしました。")};
    case RunKind::Comparison:
        return {QStringLiteral("照合"), QStringLiteral("ファイルを照合しています。"), true, QString()};
    case RunKind::Obliteration:
        return {QStringLiteral("ファイルの抹殺"),
                QStringLiteral("ファイルをゼロで上書きしています。") + u'\n' +
                    QStringLiteral("上書きしたデータは元に戻せないため、途中で止めることはできません。"),
                false, QString()};
    case RunKind::Other:
        break;
    }
    return {QStringLiteral("処理中"), QStringLiteral("ファイルを処理しています。"), false, QString()};
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        return true;
    default:
        return false;
    }
}

// One run: the work on a thread of its own, and on the user-interface
// thread an event loop that keeps the windows painting while nothing but
// the progress dialog takes input.
class BackgroundRun : public QObject {
public:
    BackgroundRun(QWidget* window, const KindTexts& texts, const FileWork& work)
        : window_(window->window()), texts_(texts),
          dialog_(std::make_unique<RunProgressDialog>(window_, texts.title, texts.text, texts.cancellable)) {
        QCoreApplication::instance()->installEventFilter(this);
        connect(dialog_.get(), &RunProgressDialog::stopRequested, this, &BackgroundRun::requestStop);
        showTimer_.setSingleShot(true);
        connect(&showTimer_, &QTimer::timeout, this, &BackgroundRun::showDialog);
        showTimer_.start(kDialogDelayMs);
        connect(&pollTimer_, &QTimer::timeout, this, &BackgroundRun::followProgress);
        pollTimer_.start(kProgressPollMs);
        worker_ = std::jthread([this, &work](std::stop_token stop) { runWork(work, std::move(stop)); });
    }

    ~BackgroundRun() override {
        QCoreApplication::instance()->removeEventFilter(this);
        // Reached early only through an exception on this side: stop where
        // the work may stop, and wait for it in any case.
        if (worker_.joinable()) {
            if (texts_.cancellable) worker_.request_stop();
            worker_.join();
        }
    }

    // Turns the event loop until the work has ended, then rethrows its failure.
    void wait() {
        while (!finished_.load(std::memory_order_acquire)) {
            loop_.exec();
            if (!finished_.load(std::memory_order_acquire)) {
                // Only an application that quits ends this loop early; its
                // loops no longer run, so stop where we may and wait here.
                closeRequested_ = true;
                requestStop();
                break;
            }
        }
        worker_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

    bool closeRequested() const { return closeRequested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == window_) {
            // Never a half-written file: stop the run (or let it end), close after.
            closeRequested_ = true;
            requestStop();
            event->ignore();
            return true;
        }
        return isUserInput(event->type()) && !inDialog(watched);
    }

private:
    void runWork(const FileWork& work, std::stop_token stop) {
        const RunControl control(std::move(stop), [this](std::uint64_t done, std::uint64_t total) {
            done_.store(done, std::memory_order_relaxed);
            total_.store(total, std::memory_order_relaxed);
        });
        try {
            work(control);
        } catch (...) {
            failure_ = std::current_exception();
        }
        finished_.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(this, [this] { loop_.quit(); }, Qt::QueuedConnection);
    }

    // The dialog, its controls, its window, and objects of its own such as
    // the shortcut that makes Escape cancel.
    bool inDialog(QObject* watched) const {
        if (auto* window = qobject_cast<QWindow*>(watched)) return window == dialog_->windowHandle();
        for (QObject* object = watched; object; object = object->parent())
            if (object == dialog_.get()) return true;
        return false;
    }

    void showDialog() {
        followProgress();
        dialog_->show();
        // The dialog takes clicks, so the arrow comes back beside the hourglass.
        QApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
    }

    void followProgress() {
        dialog_->setProgress(done_.load(std::memory_order_relaxed), total_.load(std::memory_order_relaxed));
    }

    void requestStop() {
        if (!texts_.cancellable) return;
        worker_.request_stop();
        dialog_->showStopping();
    }

    QWidget* const window_;
    const KindTexts texts_;
    std::unique_ptr<RunProgressDialog> dialog_;
    QEventLoop loop_;
    QTimer showTimer_;
    QTimer pollTimer_;
    bool closeRequested_ = false;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<bool> finished_{false};
    std::exception_ptr failure_;
    std::jthread worker_;  // last: it uses everything above
};

}  // namespace

bool runFileOperation(QWidget* window, DialogService& dialogs, const QString& runningCaption,
                      RunKind kind, const FileWork& work) {
    const KindTexts texts = textsOf(kind);
    std::optional<QString> failure;  // set when the run did not end; empty shows nothing
    bool closeRequested = false;
    try {
        BusyCaption busy(window, runningCaption.isEmpty() ? window->windowTitle() : runningCaption);
        BackgroundRun run(window, texts, work);
        try {
            run.wait();
        } catch (...) {
            closeRequested = run.closeRequested();
            throw;
        }
        closeRequested = run.closeRequested();
    } catch (const FileError& error) {
        failure = fileErrorText(error);
    } catch (const RunCancelled&) {
        // A stop asked for by closing the window needs no message.
        failure = closeRequested ? QString() : texts.cancelledMessage;
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("メモリが足りないため、処理を続けられませんでした。");
    } catch (const std::exception& error) {
        failure = QStringLiteral("予期しないエラーのため、処理を続けられませんでした。（") +
                  QString::fromLocal8Bit(error.what()) + QStringLiteral("）");
    } catch (...) {
        failure = QStringLiteral("予期しないエラーのため、処理を続けられませんでした。");
    }
    if (failure && !failure->isEmpty()) dialogs.ShowMessage(window, *failure, MessageStyle::OkOnly);
    if (closeRequested) {
        // Closed from the event loop once the command has returned, as any close is.
        QWidget* const topLevel = window->window();
        QMetaObject::invokeMethod(topLevel, [topLevel] { topLevel->close(); }, Qt::QueuedConnection);
        return false;
    }
    return !failure;
}

bool runFileOperation(QWidget* window, DialogService& dialogs, const QString& runningCaption,
                      const std::function<void()>& work) {
    return runFileOperation(window, dialogs, runningCaption, RunKind::Other,
                            [&work](const RunControl&) { work(); });
}

}  // namespace anshou
