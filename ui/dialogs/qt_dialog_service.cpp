// SPDX-License-Identifier: MIT
#include "ui/dialogs/qt_dialog_service.hpp"

#include "core/disk/file_io.hpp"
#include "ui/dialogs/dialog_fitting.hpp"
#include "ui/dialogs/item_view_accessibility.hpp"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <climits>
#include <unistd.h>

namespace anshou {

QString QtDialogService::toQtNameFilter(const QString& filter) {
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0) return filter;
    const QString description = filter.left(bar);
    QString pattern = filter.mid(bar + 1);
    if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    return description + QStringLiteral(" (") + pattern.replace(u';', u' ') + u')';
}

namespace {

bool isLocalFolder(const QString& path) { return isFolder(QFile::encodeName(path).toStdString()); }

// Whether Qt's text of the working folder names it byte for byte. A folder
// name that is not valid UTF-8 reaches Qt with U+FFFD in place of its bytes,
// and the dialog would open (and return files from) a folder of that name.
bool workingFolderHasExactText() {
    char bytes[PATH_MAX];
    if (!::getcwd(bytes, sizeof bytes)) return false;
    return QFile::encodeName(QDir::currentPath()) == QByteArray(bytes);
}

// The computer and the home folder, as Qt lists them by default, then the
// user's Desktop and Documents where they exist and are not the home folder,
// then the folders the user added to the list earlier in this session where
// they still exist.
QList<QUrl> sidebarUrls(const QList<QUrl>& kept) {
    const QString home = QDir::cleanPath(QDir::homePath());
    QList<QUrl> urls{QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(home)};
    QList<QUrl> wanted;
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation})
        wanted << QUrl::fromLocalFile(QDir::cleanPath(QStandardPaths::writableLocation(location)));
    wanted << kept;
    for (const QUrl& url : wanted)
        if (url.isLocalFile() && isLocalFolder(url.toLocalFile()) && !urls.contains(url)) urls.append(url);
    return urls;
}

// Qt's file dialog keeps its history in QtProject.conf under the user's
// configuration folder, a record of where the scrambled files live. Qt's
// settings are sent where no file can be: below /dev/null, which is no
// folder, so neither a read nor a write (nor its lock file) reaches a disk,
// whoever runs the program.
void keepQtSettingsOffTheDisk() {
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
}

}  // namespace

QtDialogService::QtDialogService() { keepQtSettingsOffTheDisk(); }

QString QtDialogService::ChooseFile(QWidget* parent, const QString& filter, const QString& title) {
    // Everything is set anew on every call: no call depends on an earlier one.
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(toQtNameFilter(filter));
    // The filter's own text says which files it shows; Qt would add the
    // patterns a second time after it.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setSidebarUrls(sidebarUrls(sidebar_));
    dialog.setHistory(history_);
    dialog.setWindowModality(Qt::ApplicationModal);
    fitFileDialog(dialog);
    if (!workingFolderHasExactText()) {
        const QString home = QDir::homePath();
        const bool homeExact = QFile::decodeName(QFile::encodeName(home)) == home &&
                               !home.contains(QChar(0xFFFD)) && isLocalFolder(home);
        dialog.setDirectory(homeExact ? home : QStringLiteral("/"));
    }
    keepTreeRowsCurrent(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Its rows' accessibility ends with it, while its model still exists.
    releaseItemViewAccessibility(dialog);
    // This session's history, for the next dialog (Qt would read it from its settings).
    history_ = dialog.history();
    sidebar_ = dialog.sidebarUrls();
    if (!accepted) return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

int QtDialogService::ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                                 const QString& title) {
    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (style == MessageStyle::YesNoCritical) {
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter must not destroy a file by accident.
        box.setDefaultButton(QMessageBox::No);
        keepTitleWhole(box);
        return box.exec() == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
    }
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    keepTitleWhole(box);
    box.exec();
    return kAnswerOk;
}

int QtDialogService::AskChoice(QWidget* parent, const ChoiceQuestion& question) {
    QMessageBox box(parent);
    box.setWindowTitle(question.title.isEmpty() ? applicationTitle() : question.title);
    box.setText(question.text);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(question.icon == ChoiceIcon::Question ? QMessageBox::Question : QMessageBox::Warning);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < question.buttons.size(); ++i) {
        QString text = question.buttons[i];
        if (i < question.accessKeys.size()) text += QStringLiteral("(&") + question.accessKeys[i] + u')';
        buttons.append(box.addButton(text, QMessageBox::ActionRole));
    }
    // Enter, Escape and the close box all give the answer that changes nothing.
    QAbstractButton* safe = buttons.value(question.safeAnswer);
    if (auto* push = qobject_cast<QPushButton*>(safe)) box.setDefaultButton(push);
    box.setEscapeButton(safe);
    keepTitleWhole(box);
    box.exec();
    const qsizetype pressed = buttons.indexOf(box.clickedButton());
    return pressed < 0 ? question.safeAnswer : static_cast<int>(pressed);
}

}  // namespace anshou
