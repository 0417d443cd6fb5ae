// SPDX-License-Identifier: MIT
#include "ui/run/run_progress_dialog.hpp"

#include <QCloseEvent>
#include <QLabel>
#include <QStyle>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

namespace anshou {

namespace {

// Steps of the bar: fine enough for a smooth bar on a file of many GiB.
constexpr int kSteps = 1000;

}  // namespace

QString runSizeText(std::uint64_t bytes) { return QLocale().formattedDataSize(static_cast<qint64>(bytes)); }

RunProgressDialog::RunProgressDialog(QWidget* window, const QString& title, const QString& text,
                                     const QString& fileName, bool cancellable)
    : QProgressDialog(window),
      bar_(new QProgressBar),
      text_(text),
      fileName_(fileName),
      cancellable_(cancellable) {
    setObjectName(QStringLiteral("RunProgress"));
    setWindowTitle(title);
    // Not modal to Qt: a window blocked by a modal one never hears its close
    // box. The run itself keeps input from the window while it goes.
    setWindowModality(Qt::NonModal);
    // Appearing takes no focus, so no key meant for the window lands here.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // Wide enough for the bar to read as one at a glance.
    setMinimumWidth(360);
    // Our own bar, set directly: QProgressDialog::setValue would show the
    // dialog by its own guess and turn the event loop from inside the update.
    bar_->setRange(0, kSteps);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p%"));
    setBar(bar_);
    // Screen readers name the bar after its run, not just "progress bar".
    bar_->setAccessibleName(title + QStringLiteral("の進み具合"));
    setAutoClose(false);
    setAutoReset(false);
    // reset() also stops the timer that would show the dialog on its own.
    reset();
    // The built-in cancel hides the dialog at once; a stop request must not.
    // (QProgressDialog made that connection by name, so it is undone by name.)
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    if (cancellable_) {
        auto* button = new QPushButton(QStringLiteral("キャンセル"), this);
        button->setObjectName(QStringLiteral("CancelButton"));
        // No default button, and no focus that Space or Enter could press.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        setCancelButton(button);
        connect(this, &QProgressDialog::canceled, this, &RunProgressDialog::askToStop);
    } else {
        setCancelButton(nullptr);
    }
    // Escape reaches QProgressDialog::cancel() through shortcuts of its own
    // (the one of the replaced button lingers until the event loop deletes
    // it, which makes the key ambiguous), and cancel() would hide the dialog
    // and leave the run going.
    for (auto* shortcut : findChildren<QShortcut*>()) {
        shortcut->disconnect();
        connect(shortcut, &QShortcut::activated, this, &RunProgressDialog::askToStop);
        connect(shortcut, &QShortcut::activatedAmbiguously, this, &RunProgressDialog::askToStop);
    }
    bar_->setValue(0);
    showLabel(text_);
}

void RunProgressDialog::showLabel(const QString& phase) {
    QString label = phase;
    if (!fileName_.isEmpty()) label += u'\n' + QStringLiteral("「") + fileName_ + QStringLiteral("」");
    if (!figures_.isEmpty()) label += u'\n' + figures_;
    setLabelText(label);
}

void RunProgressDialog::setProgress(std::uint64_t done, std::uint64_t total, bool flushing,
                                    const QString& timeLeft) {
    if (stopping_) return;
    // Nothing reported yet reads as nothing done.
    const auto steps = total == 0 ? 0 : static_cast<int>(std::min(done, total) * kSteps / total);
    if (bar_->value() != steps) bar_->setValue(steps);
    QString figures;
    if (total > 0) figures = runSizeText(done) + QStringLiteral(" / ") + runSizeText(total);
    if (!flushing && !timeLeft.isEmpty()) figures += QStringLiteral("　") + timeLeft;
    figures_ = figures;
    showLabel(flushing ? QStringLiteral("ディスクに書き込んでいます・・・") : text_);
}

void RunProgressDialog::showStopping() {
    stopping_ = true;
    showLabel(QStringLiteral("キャンセルしています・・・"));
    if (auto* button = findChild<QPushButton*>(QStringLiteral("CancelButton"))) button->setEnabled(false);
}

void RunProgressDialog::askToStop() {
    if (!cancellable_ || stopping_) return;
    showStopping();
    emit stopRequested();
}

void RunProgressDialog::reject() {
    // Escape: a stop request, never a hidden dialog over a running run.
    askToStop();
}

void RunProgressDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    askToStop();
}

RunProgressDialog::Margins RunProgressDialog::margins() const {
    const QStyle* look = style();
    return {look->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this),
            look->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, this),
            look->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, this),
            look->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, this),
            look->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this)};
}

QWidget* RunProgressDialog::label() const { return findChild<QLabel*>(); }

QWidget* RunProgressDialog::button() const { return findChild<QPushButton*>(QStringLiteral("CancelButton")); }

QSize RunProgressDialog::sizeHint() const {
    const Margins m = margins();
    const QSize text = label() ? label()->sizeHint() : QSize();
    const QSize cancel = button() ? button()->sizeHint() : QSize();
    const int height = m.top + text.height() + m.spacing + bar_->sizeHint().height() +
                       (button() ? m.spacing + cancel.height() : 0) + m.bottom;
    return QSize(
        std::max({minimumWidth(), text.width() + m.left + m.right, cancel.width() + m.left + m.right}),
        height);
}

void RunProgressDialog::resizeEvent(QResizeEvent*) {
    // Laid out here, not by QProgressDialog: the text gets what the bar and
    // the button leave, below the top margin.
    const Margins m = margins();
    const int width = this->width() - m.left - m.right;
    const int barHeight = bar_->sizeHint().height();
    const QSize cancel = button() ? button()->sizeHint() : QSize();
    const int below = m.spacing + barHeight + (button() ? m.spacing + cancel.height() : 0) + m.bottom;
    const int textHeight = std::max(0, height() - m.top - below);
    if (label()) label()->setGeometry(m.left, m.top, width, textHeight);
    bar_->setGeometry(m.left, m.top + textHeight + m.spacing, width, barHeight);
    if (button())
        button()->setGeometry(this->width() - m.right - cancel.width(), height() - m.bottom - cancel.height(),
                              cancel.width(), cancel.height());
}

}  // namespace anshou
