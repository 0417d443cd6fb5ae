// SPDX-License-Identifier: MIT
#pragma once
// DialogService on Qt's own (non-native) file dialog and message box. The
// file dialog's history (the folders of the files chosen, the places added
// to its side list) lasts for the session only: Qt's own settings file in
// the home, where it would keep them, is never read nor written.

#include "ui/dialogs/dialog_service.hpp"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace anshou {

class QtDialogService final : public DialogService {
public:
    QtDialogService();
    QString ChooseFile(QWidget* parent, const QString& filter, const QString& title) override;
    int ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                    const QString& title = QString()) override;
    int AskChoice(QWidget* parent, const ChoiceQuestion& question) override;

    // "description|pattern" as Qt's name filter. "*.*" also offers files
    // without a dot, as the all-files filter does on the tool's home system.
    static QString toQtNameFilter(const QString& filter);

private:
    QStringList history_;
    QList<QUrl> sidebar_;
};

}  // namespace anshou
