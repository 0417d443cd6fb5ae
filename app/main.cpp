// Starts the tool with its main window.

#include "compare_window.hpp"
#include "dialog_language.hpp"
#include "enter_presses_buttons.hpp"
#include "japanese_fonts.hpp"
#include "main_window.hpp"
#include "qt_dialog_service.hpp"
#include "restore_window.hpp"
#include "startup_file.hpp"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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
        std::fputs("anshou: デスクトップのセッションが必要です(DISPLAY も WAYLAND_DISPLAY も設定されていません)。\n"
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
    anshou::MainWindow window(
        dialogs, {[&dialogs] { return new anshou::RestoreWindow(dialogs); },
                  [&dialogs] { return new anshou::CompareWindow(dialogs); }});
    anshou::openStartupFilesOnceShown(window, dialogs, files);
    window.show();
    return app.exec();
}
