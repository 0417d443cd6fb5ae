// The real dialogs: what the windows pass reaches Qt's file dialog and
// message box, and what the user does there comes back.

#include "qt_dialog_service.hpp"
#include "temp_dir.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace anshou;
using namespace anshou::testing;

namespace {

// Runs body on the modal dialog of type T once it is shown.
template <typename T>
void whenShown(std::function<void(T*)> body) {
    // The timer has to exist before the dialog does: the call that opens a modal dialog returns
    // only once the dialog is closed, so nothing after it in the test could press a button. The
    // dialog's own event loop delivers the ticks. The timer lives on the heap because this
    // function returns before the first tick.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, body] {
        // The cast gives null when no modal window is open or when the open one is not a T, so the
        // poll then waits for its next tick.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before the body runs, so the body acts on one dialog only. The deletion is put
        // off because this lambda belongs to the timer's connection, and deleting the timer at
        // once would destroy the lambda while it is running.
        poll->stop();
        poll->deleteLater();
        body(dialog);
    });
    poll->start(10);
}

}  // namespace

// Each dialog test first hands whenShown the user's part, then makes the blocking service call,
// and last compares what the lambda recorded. The lambdas may capture the test's locals by
// reference because the test is still inside that call when they run.
class QtDialogServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the function of the same name without _data once for each row here, and QFETCH
    // picks the columns by name.
    void filtersBecomeQtNameFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        // To Qt, *.* matches only names that hold a dot, so the pattern for all files has to
        // become a bare *.
        QTest::newRow("all files offer names without a dot") << "全てのファイル|*.*" << "全てのファイル (*)";
        QTest::newRow("question files") << "問題ファイル(.mon)|*.mon" << "問題ファイル(.mon) (*.mon)";
    }
    void filtersBecomeQtNameFilters() {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtDialogService::toQtNameFilter(filter), qt);
    }

    void chooseFilePassesFilterAndTitleAndReturnsTheChoice() {
        // The file must really exist, as the dialog is expected to accept existing files only. Its
        // name has no dot, so it also depends on the converted filter.
        TempDir dir;
        writeBytes(dir.file("no-dot"), "x");
        const QString wanted = dir.qfile(QStringLiteral("no-dot"));
        QString seenTitle;
        QStringList seenFilters;
        bool existingOnly = false;
        bool ownDialog = false;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            seenTitle = dialog->windowTitle();
            seenFilters = dialog->nameFilters();
            existingOnly = dialog->fileMode() == QFileDialog::ExistingFile;
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            dialog->selectFile(wanted);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // QFileDialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();  // as the Open button does
        });
        QtDialogService service;
        const QString chosen = service.ChooseFile(nullptr, QStringLiteral("全てのファイル|*.*"),
                                                  QStringLiteral("ﾌｧｲﾙを選択"));
        QCOMPARE(chosen, wanted);
        QCOMPARE(seenTitle, QStringLiteral("ﾌｧｲﾙを選択"));
        QCOMPARE(seenFilters, QStringList{QStringLiteral("全てのファイル (*)")});
        QVERIFY(existingOnly);
        QVERIFY(ownDialog);
    }

    void aCancelledChoiceIsEmpty() {
        whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QtDialogService service;
        // QCOMPARE treats a null and an empty QString as equal, so either one passes.
        QCOMPARE(service.ChooseFile(nullptr, QStringLiteral("問題ファイル(.mon)|*.mon"),
                                    QStringLiteral("ﾌｧｲﾙを選択")),
                 QString());
    }

    void messageBoxesShowTheirStyleAndReturnTheButton_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("press");  // QMessageBox::StandardButton
        QTest::addColumn<int>("answer");
        // An empty title stands for the application's own, which the check below expects in its
        // place.
        QTest::newRow("ok only, application title") << int(MessageStyle::OkOnly) << "" << int(QMessageBox::Ok) << int(kAnswerOk);
        QTest::newRow("yes") << int(MessageStyle::YesNoCritical) << "ファイルの抹殺" << int(QMessageBox::Yes) << int(kAnswerYes);
        QTest::newRow("no") << int(MessageStyle::YesNoCritical) << "ファイルの抹殺" << int(QMessageBox::No) << int(kAnswerNo);
    }
    void messageBoxesShowTheirStyleAndReturnTheButton() {
        QFETCH(int, style);
        QFETCH(QString, title);
        QFETCH(int, press);
        QFETCH(int, answer);
        const bool yesNo = style == int(MessageStyle::YesNoCritical);
        QString seenTitle, seenText;
        // No row expects the Information icon, so a box that was never looked at cannot pass the
        // icon check by chance.
        QMessageBox::Icon seenIcon = QMessageBox::Information;
        QMessageBox::StandardButtons seenButtons;
        QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            seenDefault = box->standardButton(box->defaultButton());
            // The click closes the box, which lets ShowMessage below return the answer for this
            // button.
            box->button(QMessageBox::StandardButton(press))->click();
        });
        QtDialogService service;
        const QString text = QStringLiteral("一行目を完全に削除します\n復元できませんがよろしいですか？");
        QCOMPARE(service.ShowMessage(nullptr, text, MessageStyle(style), title), answer);
        QCOMPARE(seenText, text);
        QCOMPARE(seenTitle, title.isEmpty() ? QStringLiteral("暗証問題") : title);
        QCOMPARE(seenIcon, yesNo ? QMessageBox::Critical : QMessageBox::NoIcon);
        QCOMPARE(seenButtons, yesNo ? QMessageBox::Yes | QMessageBox::No
                                    : QMessageBox::StandardButtons(QMessageBox::Ok));
        // The default is checked only where there is a choice: a stray Enter must land on No, not
        // on the deletion.
        if (yesNo) QCOMPARE(seenDefault, QMessageBox::No);
    }
};

QTEST_MAIN(QtDialogServiceTest)
#include "qt_dialog_service_test.moc"
