// SPDX-License-Identifier: MIT
#pragma once
// The dialog a long run shows over its window: what it does and to which
// file, how many of its bytes are done of how many, the time left once it
// can be told, and a cancel button where stopping is safe. It takes no key
// meant for the window: it does not take the focus when it appears, and it
// has no default button. It never closes itself: Escape, the window
// manager's close and the button all ask to stop (or do nothing when the
// run cannot stop); the run decides when the dialog goes.

#include <QProgressDialog>
#include <cstdint>

class QProgressBar;

namespace anshou {

// A size in the units the file dialog shows sizes in.
QString runSizeText(std::uint64_t bytes);

class RunProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    // cancellable: with "キャンセル"; otherwise no button, and text says why.
    RunProgressDialog(QWidget* window, const QString& title, const QString& text, const QString& fileName,
                      bool cancellable);

    // flushing: all bytes are written and wait for the disk. timeLeft may be empty.
    void setProgress(std::uint64_t done, std::uint64_t total, bool flushing, const QString& timeLeft);
    // After a stop request: says so, the bar stays where it was, and the
    // button cannot be pressed again.
    void showStopping();
    bool cancellable() const { return cancellable_; }
    // Tall enough for every line of the text, the bar and the button, each
    // with the style's margins (Qt's own layout puts the text on the top
    // edge and the button on the bottom one).
    QSize sizeHint() const override;

signals:
    void stopRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void askToStop();
    void showLabel(const QString& phase);
    struct Margins {
        int left, top, right, bottom, spacing;
    };
    Margins margins() const;
    QWidget* label() const;
    QWidget* button() const;

    QProgressBar* bar_;
    QString text_;
    QString fileName_;
    QString figures_;
    bool cancellable_;
    bool stopping_ = false;
};

}  // namespace anshou
