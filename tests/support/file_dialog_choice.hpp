// SPDX-License-Identifier: MIT
#pragma once
// Chooses a file in a real file dialog as a user does: the folder, the name
// typed into the name box, then Open. (QFileDialog::selectFile leaves the
// name box alone once the box has the focus, and the view's selection waits
// for the folder to be read in the background, so a test that relied on it
// lost the race now and then.) Open is pressed once the dialog holds exactly
// that file; a dialog still up after a while is closed, so a test that went
// wrong fails instead of waiting for ever.

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

namespace anshou::testing {

inline void chooseInFileDialog(QFileDialog* dialog, const QString& path) {
    const QFileInfo file(path);
    auto* press = new QTimer(dialog);
    QObject::connect(press, &QTimer::timeout, dialog, [dialog, press, path, file] {
        if (dialog->selectedFiles() != QStringList{path}) {
            // The completer's list may have opened over the box meanwhile.
            for (QCompleter* completer : dialog->findChildren<QCompleter*>())
                if (completer->popup()) completer->popup()->hide();
            if (dialog->directory() != file.absoluteDir()) dialog->setDirectory(file.absolutePath());
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(file.fileName());
            return;
        }
        press->stop();
        QMetaObject::invokeMethod(dialog, "accept");  // as the Open button does
    });
    press->start(20);
    QTimer::singleShot(30000, dialog, [dialog] { dialog->reject(); });
}

}  // namespace anshou::testing
