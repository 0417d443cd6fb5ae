// Starts the tool with its main window.

#include "compare_window.hpp"
#include "japanese_fonts.hpp"
#include "main_window.hpp"
#include "qt_dialog_service.hpp"
#include "restore_window.hpp"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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

    // The windows speak Japanese, so do the file dialog and the message boxes.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    anshou::QtDialogService dialogs;
    anshou::MainWindow window(
        dialogs, {[&dialogs] { return new anshou::RestoreWindow(dialogs); },
                  [&dialogs] { return new anshou::CompareWindow(dialogs); }});
    window.show();
    return app.exec();
}
