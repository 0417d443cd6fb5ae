// SPDX-License-Identifier: MIT
#include "tests/support/scripted_dialogs.hpp"

#include <QTest>

namespace anshou::testing {

// Answers dialog calls from queues the test has filled, one entry for each call in the order
// queued, and records a call before answering it. An empty queue does not stop the test: the call
// warns and gives the cautious answer, which is a cancel, No or the question's own safeAnswer.
QString ScriptedDialogs::ChooseFile(QWidget*, const QString& filter, const QString& title) {
    fileCalls.append({filter, title});
    if (files_.empty()) {
        qWarning("unscripted file choice: %s", qPrintable(title));
        return QString();
    }
    QString next = files_.front();
    files_.pop_front();
    return next;
}

int ScriptedDialogs::ShowMessage(QWidget*, const QString& text, MessageStyle style, const QString& title) {
    messages.append({text, style, title});
    // A box with only OK needs no script: it answers without a warning and leaves answers_
    // untouched.
    if (style == MessageStyle::OkOnly) {
        if (!notices_.empty()) {
            const auto whileShown = std::move(notices_.front());
            notices_.pop_front();
            if (whileShown) whileShown();
        }
        return kAnswerOk;
    }
    if (answers_.empty()) {
        qWarning("unscripted question: %s", qPrintable(text));
        return kAnswerNo;
    }
    // The entry leaves the queue before its callback runs, so a box opened from inside the
    // callback takes the next entry.
    Answer next = std::move(answers_.front());
    answers_.pop_front();
    if (next.whileShown) next.whileShown();
    return next.button;
}

int ScriptedDialogs::AskChoice(QWidget*, const ChoiceQuestion& question) {
    choiceCalls.append({question});
    if (choices_.empty()) {
        qWarning("unscripted question: %s", qPrintable(question.text));
        return question.safeAnswer;
    }
    Answer next = std::move(choices_.front());
    choices_.pop_front();
    if (next.whileShown) next.whileShown();
    return next.button;
}

QList<MessageCall> ScriptedDialogs::takeMessages() {
    QList<MessageCall> shown = messages;
    messages.clear();
    return shown;
}

}  // namespace anshou::testing
