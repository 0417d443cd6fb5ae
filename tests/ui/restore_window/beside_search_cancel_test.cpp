// SPDX-License-Identifier: MIT
// キャンセル during the search for a free name beside the target: on a slow
// disk every lookup takes a while, and the search must stop between two of
// them. The test executable is linked with --wrap=lstat, so the lookups of
// our own libraries come here first and can be slowed down.

#include "core/cipher/answer_key.hpp"
#include "core/files/encode_run.hpp"
#include "core/files/restore_target.hpp"
#include "tests/support/folder_contents.hpp"
#include "tests/support/run_clock.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"
#include "ui/adapters/paths.hpp"
#include "ui/restore_window/restore_window.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::atomic<bool> slowLookups{false};
std::atomic<int> slowLookupsMade{0};

}  // namespace

extern "C" int __real_lstat(const char* path, struct stat* status);

// A lookup of a name beside the target takes 20 ms while slowLookups holds.
extern "C" int __wrap_lstat(const char* path, struct stat* status) {
    if (slowLookups && std::strstr(path, " (復元")) {
        std::this_thread::sleep_for(20ms);
        ++slowLookupsMade;
    }
    return __real_lstat(path, status);
}

namespace {

// Presses キャンセル once the run's progress dialog is shown.
class CancelWhenShown : public QObject {
public:
    CancelWhenShown() { QApplication::instance()->installEventFilter(this); }
    ~CancelWhenShown() override { QApplication::instance()->removeEventFilter(this); }
    bool pressed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && !pressed) {
            pressed = true;
            QTimer::singleShot(0, dialog, [dialog] {
                QPushButton* button = dialog->findChild<QPushButton*>();
                QVERIFY(button);
                QCOMPARE(button->text(), QStringLiteral("キャンセル"));
                QTest::mouseClick(button, Qt::LeftButton);
            });
        }
        return false;
    }
};

}  // namespace

class BesideSearchCancelTest : public QObject {
    Q_OBJECT

private slots:
    void cancelStopsTheSearchForAFreeName() {
        ScriptedDialogs dialogs;
        TempDir dir;
        const fs::path chosen = dir.file("a.bin");
        writeBytes(chosen, "the original");
        const std::vector<QuestionEntry> entries{{u"q", u"k"}};
        EncodeFile(chosen, entries, *BuildAnswerKey(joinAnswers(entries)));
        writeBytes(chosen, "the file that stays");
        // Every name the search may try is taken but the last, which is
        // taken too once the question is up: the search goes through all.
        for (unsigned n = 1; n < kMaxBesideNames; ++n)
            writeBytes(dir.file(n == 1 ? "a (復元).bin" : "a (復元 " + std::to_string(n) + ").bin"), "taken");
        const auto before = folderContents(dir.path());

        RestoreWindow* window = new RestoreWindow(dialogs);
        window->show();
        dialogs.queueFile(dir.qfile(QStringLiteral("a.bin.mon")));
        click(window, "Command1");
        control<QLineEdit>(window, "Text1")->setText(QStringLiteral("k"));
        click(window, "Command2");

        TestRunClock clock;
        CancelWhenShown cancel;
        dialogs.queueChoice(1, [&] {
            writeBytes(dir.file("a (復元 " + std::to_string(kMaxBesideNames) + ").bin"), "taken");
            slowLookups = true;
            // The run starts once this is answered; its clock then passes the dialog's delay.
            QTimer::singleShot(0, [&] { clock.advance(500ms); });
        });
        click(window, "Command3");
        slowLookups = false;

        QVERIFY(cancel.pressed);
        // Stopped in the middle of the search, long before the last name.
        QVERIFY(slowLookupsMade > 0);
        QVERIFY2(slowLookupsMade < static_cast<int>(kMaxBesideNames) / 2,
                 qPrintable(QString::number(slowLookupsMade)));
        const auto shown = dialogs.takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("復元をキャンセルしました。"));
        auto after = folderContents(dir.path());
        after.erase("a (復元 " + std::to_string(kMaxBesideNames) + ").bin");
        QVERIFY(after == before);
        QCOMPARE(window->windowTitle(), QStringLiteral("復元"));
        delete window;
        QVERIFY(dialogs.scriptConsumed());
    }
};

QTEST_MAIN(BesideSearchCancelTest)
#include "beside_search_cancel_test.moc"
