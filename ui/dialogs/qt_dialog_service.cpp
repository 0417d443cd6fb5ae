#include "qt_dialog_service.hpp"

#include "dialog_fitting.hpp"

#include <QFileDialog>
#include <QMessageBox>

namespace anshou {

QString QtDialogService::toQtNameFilter(const QString& filter) {
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0) return filter;
    const QString description = filter.left(bar);
    QString pattern = filter.mid(bar + 1);
    if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    return description + QStringLiteral(" (") + pattern.replace(u';', u' ') + u')';
}

QString QtDialogService::ChooseFile(QWidget* parent, const QString& filter, const QString& title) {
    // Everything is set anew on every call: no call depends on an earlier one.
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(toQtNameFilter(filter));
    dialog.setWindowModality(Qt::ApplicationModal);
    fitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return QString();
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

}  // namespace anshou
