// SPDX-License-Identifier: MIT
#pragma once
// A DialogService that answers from a script and records every call, so
// window tests can choose files and press message-box buttons.

#include "ui/dialogs/dialog_service.hpp"

#include <QList>
#include <QString>
#include <deque>
#include <functional>

namespace anshou::testing {

struct ChooseFileCall {
    QString filter;
    QString title;
};

struct MessageCall {
    QString text;
    MessageStyle style;
    QString title;  // as passed: empty when the caller gave none
};

struct ChoiceCall {
    ChoiceQuestion question;
};

class ScriptedDialogs final : public DialogService {
public:
    // Queues the result of the next ChooseFile call; an empty text is a cancel.
    void queueFile(const QString& path) { files_.push_back(path); }
    void queueCancel() { files_.push_back(QString()); }
    // Queues the button pressed in the next message box (kAnswerYes / kAnswerNo);
    // whileShown runs while that box is up, before the button is pressed, so
    // a test can change files behind the user's back.
    void queueAnswer(int answer, std::function<void()> whileShown = {}) {
        answers_.push_back({answer, std::move(whileShown)});
    }

    // Runs while the next box with only OK is up (nothing to answer there).
    void whileNextNoticeShown(std::function<void()> whileShown) { notices_.push_back(std::move(whileShown)); }

    // Queues the index of the button pressed in the next AskChoice box;
    // whileShown as above.
    void queueChoice(int button, std::function<void()> whileShown = {}) {
        choices_.push_back({button, std::move(whileShown)});
    }

    QString ChooseFile(QWidget* parent, const QString& filter, const QString& title) override;
    int ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                    const QString& title = QString()) override;
    int AskChoice(QWidget* parent, const ChoiceQuestion& question) override;

    QList<ChooseFileCall> fileCalls;
    QList<MessageCall> messages;
    QList<ChoiceCall> choiceCalls;

    // Messages shown since the last call, then forgets them.
    QList<MessageCall> takeMessages();
    bool scriptConsumed() const {
        return files_.empty() && answers_.empty() && choices_.empty() && notices_.empty();
    }

private:
    std::deque<QString> files_;
    struct Answer {
        int button;
        std::function<void()> whileShown;
    };
    std::deque<Answer> answers_;
    std::deque<Answer> choices_;
    std::deque<std::function<void()>> notices_;
};

}  // namespace anshou::testing
