// SPDX-License-Identifier: MIT
#include "ui/run/file_operation.hpp"

#include "ui/run/busy_caption.hpp"
#include "ui/dialogs/dialog_service.hpp"
#include "ui/adapters/file_error_text.hpp"
#include "ui/run/run_progress_dialog.hpp"
#include "ui/run/run_state.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace anshou {

namespace {

// How often the dialog follows the bytes done and the run looks at its clock.
constexpr int kPollMs = 100;

struct KindTexts {
    QString title;
    QString text;
    bool cancellable;
    bool flushes;              // ends with its data flushed to the disk
    QString cancelledMessage;  // empty: the result itself tells of the stop
};

KindTexts textsOf(RunKind kind) {
    switch (kind) {
        case RunKind::Encoding:
            return {QStringLiteral("暗証化"), QStringLiteral("ファイルを暗証化しています。"), true, true,
                    QStringLiteral("暗証化をキャンセルしました。")};
        case RunKind::Restoration:
            return {QStringLiteral("復元"), QStringLiteral("ファイルを復元しています。"), true, true,
                    QStringLiteral("復元をキャンセルしました。")};
        case RunKind::Comparison:
            return {QStringLiteral("照合"), QStringLiteral("ファイルを照合しています。"), true, false,
                    QString()};
        case RunKind::Obliteration:
            return {QStringLiteral("ファイルの抹殺"),
                    QStringLiteral("ファイルをゼロで上書きしています。") + u'\n' +
                        QStringLiteral("上書きしたデータは元に戻せないため、途中で止めることはできません。"),
                    false, true, QString()};
        case RunKind::Other:
            break;
    }
    return {QStringLiteral("処理中"), QStringLiteral("ファイルを処理しています。"), false, false, QString()};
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

bool isInside(QObject* watched, QObject* ancestor) {
    if (!ancestor) return false;
    if (auto* window = qobject_cast<QWindow*>(watched)) {
        auto* widget = qobject_cast<QWidget*>(ancestor);
        return widget && window == widget->windowHandle();
    }
    for (QObject* object = watched; object; object = object->parent())
        if (object == ancestor) return true;
    return false;
}

QString timeLeftText(std::chrono::seconds left) {
    if (left.count() < 60)
        return QStringLiteral("残り約 ") + QString::number(std::max<qint64>(1, left.count())) +
               QStringLiteral(" 秒");
    return QStringLiteral("残り約 ") + QString::number((left.count() + 59) / 60) + QStringLiteral(" 分");
}

QString quotedName(const QString& name) {
    return name.isEmpty() ? QStringLiteral("ファイル") : QStringLiteral("「") + name + QStringLiteral("」");
}

// What the user did that the run could not follow.
QString causeText(StopCause cause) {
    switch (cause) {
        case StopCause::Cancelled:
            return QStringLiteral("キャンセルしましたが、");
        case StopCause::WindowClosed:
            return QStringLiteral("ウィンドウを閉じようとしましたが、");
        case StopCause::ProgramQuits:
            return QStringLiteral("プログラムの終了を求められましたが、");
    }
    return QString();
}

// Where an obliteration stands when the program leaves it: how far the
// zeros went, and that the file is still there.
QString obliterationLeftText(const QString& path, std::uint64_t done, std::uint64_t total) {
    const QString file = QStringLiteral("「") + path + QStringLiteral("」");
    if (total > 0 && done >= total)
        return QStringLiteral("終了すると、") + file +
               QStringLiteral("は最後まで 0 で上書きしたものの、ディスクに書き込み終わっていないため、") +
               QStringLiteral("元の中身が一部残ることがあります。ファイルは削除されずに残ります。");
    return QStringLiteral("終了すると、") + file + QStringLiteral("は先頭から ") + runSizeText(done) +
           QStringLiteral("（") + QLocale().toString(static_cast<qulonglong>(done)) +
           QStringLiteral(" バイト）まで 0 で上書きされ、残りの ") +
           runSizeText(total - std::min(done, total)) +
           QStringLiteral("は元のままです。ファイルは削除されずに残ります。");
}

// The work could not even start.
class ThreadRefused : public std::runtime_error {
public:
    ThreadRefused() : std::runtime_error("no thread") {}
};

// One run: the work on a thread of its own; on the user-interface thread a
// timer that follows its progress, and a queued call when it has ended. It
// belongs to its window, so a window deleted mid-run (the program quitting)
// stops the work where it may and waits for it. Its states and their moves
// are in run_state.hpp.
class FileRun : public QObject, public RunUnderWay {
public:
    FileRun(QWidget* window, DialogService& dialogs, const RunRequest& request, FileWork work,
            RunContinuation then, RunEnvironment& environment)
        : QObject(window->window()),
          environment_(environment),
          window_(window),
          topLevel_(window->window()),
          dialogs_(dialogs),
          request_(request),
          texts_(textsOf(request.kind)),
          then_(std::move(then)),
          busy_(std::make_unique<BusyCaption>(
              window, request.runningCaption.isEmpty() ? window->windowTitle() : request.runningCaption)),
          dialog_(new RunProgressDialog(topLevel_, texts_.title, texts_.text, request.fileName,
                                        texts_.cancellable)),
          started_(timing().now()) {
        environment_.registry.enter(this);
        QCoreApplication::instance()->installEventFilter(this);
        connect(dialog_, &RunProgressDialog::stopRequested, this, [this] { stop(StopCause::Cancelled); });
        connect(&poll_, &QTimer::timeout, this, &FileRun::look);
        bool started = false;
        try {
            worker_ = environment_.startThread(
                [this, work = std::move(work)](std::stop_token stop) { runWork(work, std::move(stop)); });
            started = true;
        } catch (const std::system_error&) {
            // No thread (a thread or process limit): the run fails at once and
            // its message comes from the event loop, as any end does.
            failure_ = std::make_exception_ptr(ThreadRefused());
        } catch (...) {
            failure_ = std::current_exception();
        }
        if (!started) {
            QMetaObject::invokeMethod(
                this, [this] { end(); }, Qt::QueuedConnection);
            return;
        }
        poll_.start(kPollMs);
    }

    ~FileRun() override {
        environment_.registry.leave(this);
        QCoreApplication::instance()->removeEventFilter(this);
        // Reached before the end only when the window goes (the program
        // quits): stop where the work may stop, and wait for it in any case.
        if (worker_.joinable()) {
            if (texts_.cancellable) worker_.request_stop();
            worker_.join();
        }
        delete dialog_.data();
    }

    void closeWhenEnded(const std::vector<QPointer<QWidget>>& windows, StopCause cause) override {
        const RunState before = state_;
        if (!move(RunEvent::Close)) return;
        for (const auto& window : windows) closing_.push_back(window);
        cause_ = cause;
        // Work that only reads (a load, the checks before a run) has nothing
        // to stop and nothing to leave half-written, and an obliteration
        // cannot stop: if the device does not answer, the close may end the
        // program, as a hanging cancel may.
        if (before == RunState::Running) askedAt(state_ == RunState::Stopping);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == topLevel_) {
            // Never a half-written file: stop the run (or let it end), close after.
            closeWhenEnded({topLevel_}, StopCause::WindowClosed);
            event->ignore();
            return true;
        }
        if (!isUserInput(event->type()) || isInside(watched, dialog_)) return false;
        // A box the run puts up (the device does not answer) takes input.
        if (isInside(watched, QApplication::activeModalWidget())) return false;
        if (event->type() == QEvent::KeyPress && isInside(watched, topLevel_) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            stop(StopCause::Cancelled);
        return true;
    }

private:
    const RunTiming& timing() const { return environment_.timing; }

    bool move(RunEvent event) {
        const std::optional<RunState> next = nextRunState(state_, event, texts_.cancellable);
        if (next) state_ = *next;
        return next.has_value();
    }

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
        QMetaObject::invokeMethod(
            this, [this] { end(); }, Qt::QueuedConnection);
    }

    std::chrono::milliseconds elapsedSince(std::chrono::steady_clock::time_point from) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(timing().now() - from);
    }

    // Each tick: the dialog once the run is long enough, its figures, and
    // a device that does not answer a stop request.
    void look() {
        if (!dialog_) return;
        const std::uint64_t done = done_.load(std::memory_order_relaxed);
        const std::uint64_t total = total_.load(std::memory_order_relaxed);
        const auto elapsed = elapsedSince(started_);
        std::optional<std::chrono::seconds> left;
        if (elapsed >= timing().timeLeftAfter && done > 0 && total > done)
            left = std::chrono::seconds(static_cast<qint64>(std::chrono::duration<double>(elapsed).count() *
                                                            double(total - done) / double(done)));
        const bool flushing = texts_.flushes && total > 0 && done == total;
        // After a stop request the dialog keeps its figures where they were.
        dialog_->setProgress(done, total, flushing, left ? timeLeftText(*left) : QString());
        if (!dialog_->isVisible() && elapsed >= timing().dialogDelay) {
            dialog_->show();
            // The dialog takes clicks, so the arrow comes back beside the hourglass.
            QApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
        }
        const bool waitedTooLong = (state_ == RunState::Stopping || state_ == RunState::Waiting) &&
                                   elapsedSince(stopAsked_) >= timing().stallAfter;
        if ((waitedTooLong || state_ == RunState::OfferDue) && move(RunEvent::Stalled)) offerToLeave();
    }

    void stop(StopCause cause) {
        if (!move(RunEvent::Cancel)) return;
        cause_ = cause;
        askedAt(true);
    }

    // The moment a stop or close was first asked; stopping: the work is told.
    void askedAt(bool stopping) {
        stopAsked_ = timing().now();
        if (!stopping) return;
        worker_.request_stop();
        if (dialog_) dialog_->showStopping();
    }

    QString offerText() const {
        QString text = causeText(cause_) + quotedName(request_.fileName) +
                       QStringLiteral("のある装置が応答しないため、") +
                       (texts_.cancellable ? QStringLiteral("処理が止まりません。")
                                           : QStringLiteral("処理が終わりません。")) +
                       u'\n' + QStringLiteral("このまま待つか、プログラムを終了できます。");
        if (request_.kind == RunKind::Obliteration)
            text += u'\n' + obliterationLeftText(request_.fileName, done_.load(std::memory_order_relaxed),
                                                 total_.load(std::memory_order_relaxed));
        if (!request_.workingFiles.isEmpty()) {
            text += u'\n' +
                    QStringLiteral(
                        "終了すると、次の作業ファイルが残ることがあります（元のファイルはそのままです）：");
            for (const QString& file : request_.workingFiles) text += u'\n' + file;
        }
        return text + QStringLiteral("\n\n") + QStringLiteral("プログラムを終了しますか？");
    }

    void offerToLeave() {
        const int answer = dialogs_.ShowMessage(topLevel_, offerText(), MessageStyle::YesNoCritical);
        if (answer == kAnswerYes) {
            move(RunEvent::Leave);
            if (timing().leave) timing().leave();
            else std::_Exit(EXIT_FAILURE);
        } else {
            move(RunEvent::Wait);
        }
        // The run ended while the box was up: its end is taken now.
        if (state_ == RunState::Ended) finish();
    }

    void end() {
        if (!move(RunEvent::WorkEnd)) return;
        // Ended while the box about a hanging device is up: taken once it is answered.
        if (state_ == RunState::Ended) finish();
    }

    void finish() {
        poll_.stop();
        if (worker_.joinable()) worker_.join();
        QCoreApplication::instance()->removeEventFilter(this);
        environment_.registry.leave(this);
        delete dialog_.data();
        busy_.reset();
        const bool closing = !closing_.empty();
        const std::optional<QString> failure = failureText(closing);
        // The command lasts until its continuation has returned (hold_).
        if (closing) {
            // Closed from the event loop, as any close is; no message follows.
            for (const auto& window : closing_)
                if (window)
                    QMetaObject::invokeMethod(
                        window, [window] { window->close(); }, Qt::QueuedConnection);
        } else {
            if (failure && !failure->isEmpty() && window_)
                dialogs_.ShowMessage(window_, *failure, MessageStyle::OkOnly);
            if (then_ && window_) then_(!failure);
        }
        deleteLater();
    }

    // Set when the run did not end; empty shows nothing.
    std::optional<QString> failureText(bool closing) const {
        if (!failure_) return std::nullopt;
        try {
            std::rethrow_exception(failure_);
        } catch (const FileError& error) {
            return fileErrorText(error);
        } catch (const RunCancelled&) {
            // A stop asked for by closing the window needs no message.
            return closing ? QString() : texts_.cancelledMessage;
        } catch (const ThreadRefused&) {
            return QStringLiteral("システムのスレッド数の上限に達しているため、") +
                   (request_.fileName.isEmpty() ? QString() : quotedName(request_.fileName) + u'の') +
                   QStringLiteral("処理を始められませんでした。") + u'\n' +
                   QStringLiteral("ほかのプログラムを終了してから、もう一度お試しください。");
        } catch (const std::bad_alloc&) {
            return QStringLiteral("メモリが足りないため、処理を続けられませんでした。");
        } catch (const std::exception& error) {
            return QStringLiteral("予期しないエラーのため、処理を続けられませんでした。（") +
                   QString::fromLocal8Bit(error.what()) + QStringLiteral("）");
        } catch (...) {
        }
        return QStringLiteral("予期しないエラーのため、処理を続けられませんでした。");
    }

    RunEnvironment& environment_;
    QPointer<QWidget> window_;
    QWidget* const topLevel_;
    DialogService& dialogs_;
    const RunRequest request_;
    const KindTexts texts_;
    RunContinuation then_;
    const CommandHold hold_;
    std::unique_ptr<BusyCaption> busy_;
    QPointer<RunProgressDialog> dialog_;
    QTimer poll_;
    const std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point stopAsked_;
    RunState state_ = RunState::Running;
    StopCause cause_ = StopCause::Cancelled;
    std::vector<QPointer<QWidget>> closing_;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::exception_ptr failure_;  // written by the worker before its queued end
    std::jthread worker_;         // last: it uses everything above
};

}  // namespace

RunEnvironment& programRuns() {
    static RunEnvironment environment;
    return environment;
}

RunTiming& runTiming() { return programRuns().timing; }

void startFileOperation(QWidget* window, DialogService& dialogs, const RunRequest& request, FileWork work,
                        RunContinuation then, RunEnvironment& environment) {
    new FileRun(window, dialogs, request, std::move(work), std::move(then), environment);
}

void startFileOperation(QWidget* window, DialogService& dialogs, std::function<void()> work,
                        RunContinuation then) {
    startFileOperation(
        window, dialogs, RunRequest{}, [work = std::move(work)](const RunControl&) { work(); },
        std::move(then));
}

bool closeWhenRunEnds(const std::vector<QPointer<QWidget>>& windows, StopCause cause,
                      RunEnvironment& environment) {
    RunUnderWay* run = environment.registry.current();
    if (!run) return false;
    run->closeWhenEnded(windows, cause);
    return true;
}

}  // namespace anshou
