#pragma once
// The modal dialog a long run shows: how many of its bytes are done, and a
// cancel button where stopping is safe. It never closes itself: Escape, the
// window manager's close and the button all ask to stop (or do nothing when
// the run cannot stop); the run decides when the dialog goes.

#include <QProgressDialog>
#include <cstdint>

class QProgressBar;

namespace anshou {

class RunProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    // cancellable: with "キャンセル"; otherwise no button, and text says why.
    RunProgressDialog(QWidget* window, const QString& title, const QString& text, bool cancellable);

    void setProgress(std::uint64_t done, std::uint64_t total);
    // After a stop request: says so, and the button cannot be pressed again.
    void showStopping();
    bool cancellable() const { return cancellable_; }

signals:
    void stopRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void askToStop();

    QProgressBar* bar_;
    bool cancellable_;
    bool stopping_ = false;
};

}  // namespace anshou
