// SPDX-License-Identifier: MIT
#pragma once
// The two dialogs every window uses. Windows receive this interface, so tests
// can script file choices and message-box answers.

#include <QString>
#include <QStringList>

class QWidget;

namespace anshou {

enum class MessageStyle {
    OkOnly = 0,          // one OK button, no icon
    YesNoCritical = 20,  // Yes and No buttons with the stop icon
};

enum MessageAnswer : int { kAnswerOk = 1, kAnswerYes = 6, kAnswerNo = 7 };

enum class ChoiceIcon { Warning, Question };

// A question with buttons of its own, left to right. safeAnswer is the index
// of the one that changes nothing: it is the default (Enter), and Escape and
// the close box give it too.
struct ChoiceQuestion {
    QString title;
    QString text;  // an LF is a line break
    QStringList buttons;
    int safeAnswer = 0;
    ChoiceIcon icon = ChoiceIcon::Warning;
    // One letter a button, in order: shown as "置き換える(R)" and pressed with
    // Alt and the letter, as the system's own Yes and No are.
    QString accessKeys;
};

// Shown by message boxes whose caller gives no title.
inline const QString& applicationTitle() {
    static const QString title = QStringLiteral("暗証問題");
    return title;
}

class DialogService {
public:
    virtual ~DialogService() = default;

    // filter: "description|pattern". Returns the chosen existing file's full
    // path, or an empty text when the user cancels.
    virtual QString ChooseFile(QWidget* parent, const QString& filter, const QString& title) = 0;

    // Modal message box; an LF in text is a line break; an empty title shows
    // the application's title. Returns the MessageAnswer of the button pressed.
    virtual int ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                            const QString& title = QString()) = 0;

    // Modal; returns the index of the button pressed, safeAnswer when the
    // box is closed without one.
    virtual int AskChoice(QWidget* parent, const ChoiceQuestion& question) = 0;
};

}  // namespace anshou
