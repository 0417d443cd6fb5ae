// SPDX-License-Identifier: MIT
// Starts the tool with its main window.

#include "ui/compare_window/compare_window.hpp"
#include "ui/dialogs/dialog_language.hpp"
#include "ui/dialogs/item_view_accessibility.hpp"
#include "ui/desktop/enter_presses_buttons.hpp"
#include "ui/run/file_operation.hpp"
#include "ui/layout/japanese_fonts.hpp"
#include "ui/main_window/main_window.hpp"
#include "ui/dialogs/qt_dialog_service.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "app/startup_file.hpp"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTermSignal(int) {
    const char byte = 1;
    // Only a write is safe in a signal handler; the event loop does the rest.
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM (the session ending, a plain kill) quits as the close box does: a
// run stops where it may, and no half-written file stays behind.
void quitOnTermSignal(anshou::MainWindow& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t ignored = ::read(signalPipe[0], &byte, 1);
        window.quitWhenRunsEnd();
    });
    struct sigaction action {};
    action.sa_handler = onTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

// The accessibility of the windows' list and tree rows ends while the windows
// and their models still exist (see item_view_accessibility.hpp).
void releaseItemViewsAccessibility() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget()) anshou::releaseItemViewAccessibility(*window);
    // Windows whose deletion was already asked for go now, with what they own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Windows nobody owns any more (a message left open, say) end while the
// application object still exists; a window may delete another as it goes.
void deleteRemainingWindows() {
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (!widget->parentWidget()) windows.append(widget);
    for (const QPointer<QWidget>& window : windows) delete window.data();
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a desktop session Qt finds no platform and aborts with advice
    // to reinstall; say what is really missing instead. A platform chosen by
    // hand (offscreen, say) needs no display.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM")) {
        std::fputs(
            "anshou: デスクトップのセッションが必要です（DISPLAY も WAYLAND_DISPLAY も設定されていません）。\n"
            "anshou: needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set).\n",
            stderr);
        return 1;
    }
    // The arguments are files from a file manager, kept as their bytes. Qt
    // sees none of them, so no name is taken for one of its own options.
    const std::vector<std::string> files(argv + 1, argv + argc);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // No display name: Qt would append it to every window caption.
    QApplication::setApplicationName(QStringLiteral("anshou"));
    QApplication::setDesktopFileName(QStringLiteral("anshou"));
    QIcon icon = QIcon::fromTheme(QStringLiteral("anshou"));
    if (icon.isNull()) {
        icon.addFile(QStringLiteral(":/icons/48x48/anshou.png"));
        icon.addFile(QStringLiteral(":/icons/256x256/anshou.png"));
    }
    QApplication::setWindowIcon(icon);
    anshou::installJapaneseFontSubstitutes();
#if QT_CONFIG(sessionmanager)
    // Nothing is kept between runs, so a session manager has nothing to
    // restart (its restart command would come back as a file argument).
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app,
                     [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
#endif

    // The windows speak Japanese, so do the file dialog and the message boxes.
    anshou::installJapaneseDialogTexts();
    anshou::installEnterPressesButtons(app);

    anshou::QtDialogService dialogs;
    auto owned = std::make_unique<anshou::MainWindow>(
        dialogs, anshou::ChildWindowFactories{[&dialogs] { return new anshou::RestoreWindow(dialogs); },
                                              [&dialogs] { return new anshou::CompareWindow(dialogs); }});
    anshou::MainWindow& window = *owned;
    quitOnTermSignal(window);
#if QT_CONFIG(sessionmanager)
    // The session ending with a run under way: the run stops where it may and
    // the windows close after it, before the session's SIGTERM could cut it
    // short. (A checkpoint asks the same; there is nothing else to commit.)
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
        anshou::closeWhenRunEnds({window.openChild(), &window}, anshou::StopCause::ProgramQuits);
    });
#endif
    anshou::openStartupFilesOnceShown(window, dialogs, files);
    window.show();
    const int status = app.exec();
    // The windows and their models end before the application object, and
    // the accessibility of their lists before them.
    releaseItemViewsAccessibility();
    owned.reset();
    deleteRemainingWindows();
    return status;
}
