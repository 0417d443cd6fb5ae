// SPDX-License-Identifier: MIT
#pragma once
// DialogService on Qt's own (non-native) file dialog and message box.

#include "ui/dialogs/dialog_service.hpp"

#include <QStringList>

namespace anshou {

class QtDialogService final : public DialogService {
public:
    QString ChooseFile(QWidget* parent, const QString& filter, const QString& title) override;
    int ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                    const QString& title = QString()) override;
    int AskChoice(QWidget* parent, const ChoiceQuestion& question) override;

    // "description|pattern" as Qt's name filter. "*.*" also offers files
    // without a dot, as the all-files filter does on the tool's home system.
    static QString toQtNameFilter(const QString& filter);
};

}  // namespace anshou
