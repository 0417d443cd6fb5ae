// SPDX-License-Identifier: MIT
// Failing disks and files that change between the choice and the run, met
// through the windows: each time the user is told which file failed and why,
// the caption is back to normal, no success is claimed, no file is lost or
// left half-written, and the next run, once the fault is gone, succeeds.

#include "core/cipher/answer_key.hpp"
#include "tests/support/caption_recorder.hpp"
#include "ui/compare_window/compare_window.hpp"
#include "core/files/encode_run.hpp"
#include "tests/faults/fault_helpers.hpp"
#include "tests/faults/fault_mounts.hpp"
#include "ui/adapters/file_error_text.hpp"
#include "tests/support/main_window_with_children.hpp"
#include "ui/adapters/paths.hpp"
#include "core/files/question_file.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_controls.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace anshou;
using namespace anshou::testing;
namespace fs = std::filesystem;

namespace {

enum class Fault {
    Folder,      // the file is replaced by a folder
    ReadOnly,    // the folder is mounted read-only
    WriteLimit,  // files of the process may not grow past kWriteLimit
    FullDisk,    // the folder's disk has kLeftOnDisk bytes free
};

// The exit status of a run that passed but skipped rows (ctest's
// SKIP_RETURN_CODE).
constexpr int kSkippedExitStatus = 77;
int skippedFolderFaultRows = 0;

// ctest runs the folder-fault rows (a read-only folder, a full disk: both
// need a private mount namespace) as a test of their own, so that a system
// without namespaces shows just those as skipped and the other rows as run.
enum class RowSet { All, FolderFaultsOnly, AllButFolderFaults };
RowSet rowSet = RowSet::All;
constexpr char kFolderFaultsOnly[] = "--folder-faults-only";
constexpr char kAllButFolderFaults[] = "--all-but-folder-faults";

bool isFolderFault(Fault fault) { return fault == Fault::ReadOnly || fault == Fault::FullDisk; }

// The test functions with folder-fault rows, run by the second entry. A
// function left off this list still runs its folder-fault rows, in the first.
constexpr const char* kFolderFaultFunctions[] = {"encodingFaults",
                                                 "aQuestionFileThatCannotBeWrittenKeepsTheEarlierPair",
                                                 "restorationFaults", "obliterationFaults"};

bool hasFolderFaultRows(const char* function) {
    return std::any_of(std::begin(kFolderFaultFunctions), std::end(kFolderFaultFunctions),
                       [&](const char* listed) { return std::strcmp(listed, function) == 0; });
}

constexpr std::size_t kFileSize = 256 * 1024;
constexpr std::size_t kWriteLimit = 64 * 1024;
constexpr std::size_t kLeftOnDisk = 64 * 1024;
constexpr std::uint64_t kDiskSize = 2 * 1024 * 1024;

// In a row's op column: the run is refused before any file is touched,
// for want of an encoded file, instead of failing with a FileError.
constexpr int kRefusedNoEncodedFile = -1;

// The answers the tests type and the code page 932 bytes of them joined.
const QString kAnswer1 = QStringLiteral("あお");
const QString kAnswer2 = QStringLiteral("b");
const std::string kKeyBytes =
    "\x82\xA0\x82\xA8"
    "b";

QString qpath(const fs::path& path) { return pathToQString(path); }

// The working folder of one run and the fault it shows when armed.
class FaultScene {
public:
    FaultScene(Fault fault, const TempDir& dir) : fault_(fault) {
        if (fault == Fault::FullDisk) {
            fs::create_directory(dir.file("disk"));
            disk_ = std::make_unique<SmallDisk>(dir.file("disk"), kDiskSize);
            folder_ = dir.file("disk") / "work";
        } else {
            folder_ = dir.file("work");
        }
        fs::create_directory(folder_);
    }

    const fs::path& folder() const { return folder_; }
    fs::path file(const char* name) const { return folder_ / name; }

    // Between the choice and the run: the victim becomes a folder, or the
    // folder read-only, or its disk full.
    void arm(const fs::path& victim) {
        switch (fault_) {
            case Fault::Folder:
                fs::remove(victim);
                fs::create_directory(victim);
                writeBytes(victim / "inside", "kept");
                break;
            case Fault::ReadOnly:
                readOnly_ = std::make_unique<ReadOnlyFolder>(folder_);
                break;
            case Fault::FullDisk:
                disk_->fillUpTo(kLeftOnDisk);
                break;
            case Fault::WriteLimit:
                break;
        }
    }

    // Runs the window's action, under the write limit when that is the fault.
    void run(const std::function<void()>& action) {
        std::optional<WriteLimit> limit;
        if (fault_ == Fault::WriteLimit) limit.emplace(kWriteLimit);
        action();
    }

    // Whatever the fault left in the victim's place is still there.
    void expectVictimKept(const fs::path& victim, const std::string& bytes) const {
        if (fault_ == Fault::Folder) QCOMPARE(readBytes(victim / "inside"), std::string("kept"));
        else QVERIFY(readBytes(victim) == bytes);
    }

    // Takes the fault away, so that the next run can succeed.
    void lift(const fs::path& victim, const std::string& bytes) {
        switch (fault_) {
            case Fault::Folder:
                fs::remove_all(victim);
                writeBytes(victim, bytes);
                break;
            case Fault::ReadOnly:
                readOnly_.reset();
                break;
            case Fault::FullDisk:
                disk_->makeRoom();
                break;
            case Fault::WriteLimit:
                break;
        }
    }

private:
    Fault fault_;
    fs::path folder_;
    std::unique_ptr<SmallDisk> disk_;
    std::unique_ptr<ReadOnlyFolder> readOnly_;
};

// A named pipe, perhaps with a writer that holds it open and never writes.
// When a window is still stuck on it after a while, the writer goes (or one
// comes and goes at once), so that the window's open or read ends and a test
// which would hang fails instead.
class PipeRescuer {
public:
    PipeRescuer(fs::path pipe, bool idleWriter)
        : idleWriter_(idleWriter ? ::open(pipe.c_str(), O_RDWR | O_CLOEXEC) : -1),
          thread_([this, pipe = std::move(pipe)] {
              std::unique_lock lock(mutex_);
              if (changed_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
              rescued_ = true;
              if (idleWriter_ >= 0) {
                  ::close(idleWriter_);
                  idleWriter_ = -1;
                  return;
              }
              // A reader waiting in open() lets this open succeed at once;
              // closing it again gives the reader an empty file.
              const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) ::close(fd);
          }) {}
    ~PipeRescuer() { finish(); }

    bool writerHeld() {
        std::lock_guard lock(mutex_);
        return idleWriter_ >= 0;
    }

    // Stops watching; true when the window had to be rescued.
    bool finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (idleWriter_ >= 0) ::close(idleWriter_);
        idleWriter_ = -1;
        return rescued_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool rescued_ = false;
    int idleWriter_;
    std::thread thread_;
};

}  // namespace

Q_DECLARE_METATYPE(Fault)

class FaultWindowsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TempDir> dir;

    // The windows here are never shown: the button is pressed without a mouse.
    static void click(QWidget* window, const char* name) {
        control<QPushButton>(window, name)->click();
        waitForCommand();
    }

    void chooseAndClick(QWidget* window, const char* name, const fs::path& file) {
        dialogs->queueFile(qpath(file));
        click(window, name);
    }

    // The main window with a file chosen and the two questions listed.
    std::unique_ptr<MainWindow> mainWindowReadyToEncode(const fs::path& chosen) {
        auto window = mainWindowWithChildren(*dialogs);
        chooseAndClick(window.get(), "Command1", chosen);
        const std::pair<QString, QString> entries[] = {{QStringLiteral("好きな色は？"), kAnswer1},
                                                       {QStringLiteral("q2"), kAnswer2}};
        for (const auto& [question, answer] : entries) {
            control<QLineEdit>(window.get(), "Text1")->setText(question);
            control<QLineEdit>(window.get(), "Text2")->setText(answer);
            click(window.get(), "Command2");
        }
        return window;
    }

    // The restoration window at the end of its walk with the right answers.
    std::unique_ptr<RestoreWindow> restoreWindowReady(const fs::path& questionFile) {
        auto window = std::make_unique<RestoreWindow>(*dialogs);
        chooseAndClick(window.get(), "Command1", questionFile);
        for (const QString& answer : {kAnswer1, kAnswer2}) {
            control<QLineEdit>(window.get(), "Text1")->setText(answer);
            click(window.get(), "Command2");
        }
        return window;
    }

    // What a run showed: its messages and the captions it went through.
    struct Seen {
        QList<MessageCall> messages;
        QStringList captions;
    };

    // Arms the fault on the victim, then presses the window's button.
    Seen pressUnderFault(FaultScene& scene, const fs::path& victim, QWidget* window, const char* button) {
        scene.arm(victim);
        CaptionRecorder recorder(window);
        scene.run([&] { click(window, button); });
        return {dialogs->takeMessages(), recorder.captions};
    }

    // The one message a failed run shows, and the window back to normal.
    static void expectFailureShown(QWidget* window, const Seen& seen, const QString& expected,
                                   const QString& normalCaption) {
        QCOMPARE(seen.messages.size(), 1);
        QCOMPARE(seen.messages[0].text, expected);
        QCOMPARE(seen.messages[0].style, MessageStyle::OkOnly);
        QCOMPARE(window->windowTitle(), normalCaption);
        if (!seen.captions.isEmpty()) QCOMPARE(seen.captions.last(), normalCaption);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void expectOnlyMessage(const QString& expected) {
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, expected);
    }

    // Why the fault cannot be made here; empty when it can. Counts the rows
    // skipped for it, so that the run as a whole can report a skip.
    static QString whyNot(Fault fault) {
        if (rowSet == RowSet::FolderFaultsOnly && !isFolderFault(fault))
            return QStringLiteral("run with the other rows");
        if (rowSet == RowSet::AllButFolderFaults && isFolderFault(fault) &&
            hasFolderFaultRows(QTest::currentTestFunction()))
            return QStringLiteral("run with the folder-fault rows");
        if (isFolderFault(fault) && !privateMountsFailure().empty()) {
            ++skippedFolderFaultRows;
            return QStringLiteral("no mount namespace for folder faults: ") +
                   QString::fromStdString(privateMountsFailure());
        }
        return QString();
    }

private slots:
    void init() {
        dialogs.reset();
        if (rowSet == RowSet::FolderFaultsOnly && !hasFolderFaultRows(QTest::currentTestFunction()))
            QSKIP("no folder-fault rows");
        dialogs = std::make_unique<ScriptedDialogs>();
        dir = std::make_unique<TempDir>();
    }

    void cleanup() {
        dir.reset();
        if (!dialogs) return;  // skipped in init
        QVERIFY2(dialogs->scriptConsumed(), "a scripted answer was never asked for");
        dialogs.reset();
    }

    void encodingFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("failing");  // the file the message names
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("errorCode");
        QTest::newRow("chosen file replaced by a folder")
            << Fault::Folder << "plan.doc" << int(FileOp::Open) << EISDIR;
        QTest::newRow("read-only folder")
            << Fault::ReadOnly << "plan.doc.mon" << int(FileOp::Create) << EROFS;
        QTest::newRow("write limit") << Fault::WriteLimit << "plan.doc.qu1" << int(FileOp::Write) << EFBIG;
        QTest::newRow("full disk") << Fault::FullDisk << "plan.doc.qu1" << int(FileOp::Write) << ENOSPC;
    }

    void encodingFaults() {
        QFETCH(Fault, fault);
        QFETCH(QString, failing);
        QFETCH(int, op);
        QFETCH(int, errorCode);
        if (const QString why = whyNot(fault); !why.isEmpty()) QSKIP(qPrintable(why));
        FaultScene scene(fault, *dir);
        const fs::path chosen = scene.file("plan.doc");
        const std::string original = randomBytes(kFileSize, 1);
        writeBytes(chosen, original);
        auto window = mainWindowReadyToEncode(chosen);

        const Seen seen = pressUnderFault(scene, chosen, window.get(), "Command4");

        const FileError error(FileOp(op), scene.folder() / failing.toStdString(), errorCode);
        expectFailureShown(window.get(), seen, fileErrorText(error), MainWindow::normalCaption());
        scene.expectVictimKept(chosen, original);
        // Neither file is put in place unless both are whole; no working file stays.
        QCOMPARE(namesIn(scene.folder()), std::set<std::string>{"plan.doc"});

        scene.lift(chosen, original);
        click(window.get(), "Command4");
        expectOnlyMessage(QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(scene.file("plan.doc.qu1")) == xorWith(original, kKeyBytes));
        QVERIFY(readBytes(chosen) == original);
    }

    void aQuestionFileThatCannotBeWrittenKeepsTheEarlierPair_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("errorCode");
        QTest::newRow("write limit") << Fault::WriteLimit << EFBIG;
        QTest::newRow("full disk") << Fault::FullDisk << ENOSPC;
    }

    // The question file is written first; when that fails, the question file
    // and encoded file of the earlier run must still restore the file.
    void aQuestionFileThatCannotBeWrittenKeepsTheEarlierPair() {
        QFETCH(Fault, fault);
        QFETCH(int, errorCode);
        if (const QString why = whyNot(fault); !why.isEmpty()) QSKIP(qPrintable(why));
        FaultScene scene(fault, *dir);
        const fs::path chosen = scene.file("plan.doc");
        const std::string original = randomBytes(kFileSize, 4);
        writeBytes(chosen, original);
        auto window = mainWindowReadyToEncode(chosen);
        click(window.get(), "Command4");
        expectOnlyMessage(QStringLiteral("正常終了しました。"));
        const std::string earlierQuestions = readBytes(scene.file("plan.doc.mon"));
        const std::string earlierEncoded = readBytes(scene.file("plan.doc.qu1"));

        // Questions too long for what the disk or the limit still allows.
        for (const QString& answer : {QStringLiteral("c"), QStringLiteral("d")}) {
            control<QLineEdit>(window.get(), "Text1")->setText(QString(30000, QChar(u'問')));
            control<QLineEdit>(window.get(), "Text2")->setText(answer);
            click(window.get(), "Command2");
        }
        const Seen seen = pressUnderFault(scene, chosen, window.get(), "Command4");

        const FileError error(FileOp::Write, scene.file("plan.doc.mon"), errorCode);
        expectFailureShown(window.get(), seen, fileErrorText(error), MainWindow::normalCaption());
        QCOMPARE(readBytes(scene.file("plan.doc.mon")), earlierQuestions);
        QVERIFY(readBytes(scene.file("plan.doc.qu1")) == earlierEncoded);
        QVERIFY(readBytes(chosen) == original);
        QCOMPARE(namesIn(scene.folder()),
                 (std::set<std::string>{"plan.doc", "plan.doc.mon", "plan.doc.qu1"}));

        scene.lift(chosen, original);
        click(window.get(), "Command4");
        expectOnlyMessage(QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(scene.file("plan.doc.qu1")) == xorWith(original, kKeyBytes + "cd"));
    }

    // A name with no room left for more than the ".mon" and ".qu1" suffixes.
    void aNameAtTheLengthLimitEncodesAndRestores() {
        const fs::path chosen = dir->file(std::string(255 - 4, 'n'));
        const std::string original = randomBytes(1000, 5);
        writeBytes(chosen, original);
        auto main = mainWindowReadyToEncode(chosen);
        click(main.get(), "Command4");
        expectOnlyMessage(QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(encodedFilePathFor(chosen)) == xorWith(original, kKeyBytes));

        writeBytes(chosen, "the earlier file");
        auto restore = restoreWindowReady(questionFilePathFor(chosen));
        dialogs->queueChoice(0);  // 置き換える: to replace the earlier file
        click(restore.get(), "Command3");
        QCOMPARE(dialogs->choiceCalls.size(), 1);
        expectOnlyMessage(QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(chosen) == original);
        QCOMPARE(namesIn(dir->path()).size(), 3u);
    }

    void restorationFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("victim");
        QTest::addColumn<int>("op");  // kRefusedNoEncodedFile for the refusal
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<bool>("asks");  // whether the run asks to replace the earlier file first
        // A target that could not be replaced is refused before the question.
        QTest::newRow("restore target replaced by a folder")
            << Fault::Folder << "plan.dat" << int(FileOp::Create) << EISDIR << false;
        QTest::newRow("encoded file replaced by a folder")
            << Fault::Folder << "plan.dat.qu1" << kRefusedNoEncodedFile << 0 << false;
        QTest::newRow("read-only folder")
            << Fault::ReadOnly << "plan.dat" << int(FileOp::Write) << EROFS << false;
        QTest::newRow("full disk") << Fault::FullDisk << "plan.dat" << int(FileOp::Write) << ENOSPC << true;
    }

    void restorationFaults() {
        QFETCH(Fault, fault);
        QFETCH(QString, victim);
        QFETCH(int, op);
        QFETCH(int, errorCode);
        QFETCH(bool, asks);
        if (const QString why = whyNot(fault); !why.isEmpty()) QSKIP(qPrintable(why));
        FaultScene scene(fault, *dir);
        const fs::path target = scene.file("plan.dat");
        const std::string original = randomBytes(kFileSize, 2);
        writeBytes(target, original);
        const std::vector<QuestionEntry> entries{{u"好きな色は？", toU16(kAnswer1)},
                                                 {u"q2", toU16(kAnswer2)}};
        EncodeFile(target, entries, *BuildAnswerKey(joinAnswers(entries)));
        // The earlier file at the target, which no failure may touch.
        const std::string earlier = "the earlier plan.dat";
        writeBytes(target, earlier);
        const std::string questions = readBytes(scene.file("plan.dat.mon"));
        const std::string encoded = readBytes(scene.file("plan.dat.qu1"));
        auto window = restoreWindowReady(scene.file("plan.dat.mon"));

        const fs::path victimPath = scene.folder() / victim.toStdString();
        const std::string victimBytes = readBytes(victimPath);
        if (asks) dialogs->queueChoice(0);  // 置き換える
        Seen seen = pressUnderFault(scene, victimPath, window.get(), "Command3");
        QCOMPARE(dialogs->choiceCalls.size(), asks ? 1 : 0);

        const QString expected = op == kRefusedNoEncodedFile
                                     ? QStringLiteral("暗証化ファイル「") + qpath(victimPath) +
                                           QStringLiteral("」が見つからないため、復元できません。")
                                     : fileErrorText(FileError(FileOp(op), target, errorCode));
        expectFailureShown(window.get(), seen, expected, RestoreWindow::normalCaption());
        scene.expectVictimKept(victimPath, victimBytes);
        if (victimPath != target) QCOMPARE(readBytes(target), earlier);
        if (victimPath != scene.file("plan.dat.qu1"))
            QVERIFY(readBytes(scene.file("plan.dat.qu1")) == encoded);
        QCOMPARE(readBytes(scene.file("plan.dat.mon")), questions);
        // Nothing was left beside the target.
        QCOMPARE(namesIn(scene.folder()),
                 (std::set<std::string>{"plan.dat", "plan.dat.mon", "plan.dat.qu1"}));

        scene.lift(victimPath, victimBytes);
        dialogs->queueChoice(0);
        click(window.get(), "Command3");
        QCOMPARE(dialogs->choiceCalls.size(), asks ? 2 : 1);
        expectOnlyMessage(QStringLiteral("正常終了しました。"));
        QVERIFY(readBytes(target) == original);
    }

    void comparisonOfAFileReplacedByAFolder() {
        FaultScene scene(Fault::Folder, *dir);
        const fs::path first = scene.file("one");
        const fs::path second = scene.file("two");
        writeBytes(first, "abc");
        writeBytes(second, "abd");
        CompareWindow window(*dialogs);
        chooseAndClick(&window, "Command1", first);
        chooseAndClick(&window, "Command2", second);

        const Seen seen = pressUnderFault(scene, second, &window, "Command3");
        expectFailureShown(&window, seen, fileErrorText(FileError(FileOp::Open, second, EISDIR)),
                           QStringLiteral("照合"));
        QCOMPARE(control<QListWidget>(&window, "List1")->count(), 0);
        scene.expectVictimKept(second, "abd");

        scene.lift(second, "abd");
        click(&window, "Command3");
        QVERIFY(dialogs->takeMessages().isEmpty());
        QCOMPARE(control<QListWidget>(&window, "List1")->item(0)->text(),
                 QStringLiteral("Id 000003 : 63 - 64"));
    }

    void obliterationFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("zeroed");  // bytes overwritten before the failure
        QTest::addColumn<bool>("asked");  // the failure comes after the confirmation
        // The file is opened before the question, so one that cannot be
        // written is refused without asking.
        QTest::newRow("read-only folder") << Fault::ReadOnly << int(FileOp::Open) << EROFS << 0 << false;
        QTest::newRow("write limit") << Fault::WriteLimit << int(FileOp::Write) << EFBIG << int(kWriteLimit)
                                     << true;
    }

    void obliterationFaults() {
        QFETCH(Fault, fault);
        QFETCH(int, op);
        QFETCH(int, errorCode);
        QFETCH(int, zeroed);
        QFETCH(bool, asked);
        if (const QString why = whyNot(fault); !why.isEmpty()) QSKIP(qPrintable(why));
        FaultScene scene(fault, *dir);
        const fs::path secret = scene.file("秘密.txt");
        const std::string original = randomBytes(kFileSize, 3);
        writeBytes(secret, original);
        auto window = mainWindowWithChildren(*dialogs);
        const QString deleted = qpath(secret) + QStringLiteral("を削除しました。");

        dialogs->queueFile(qpath(secret));
        if (asked) dialogs->queueAnswer(kAnswerYes);
        Seen seen = pressUnderFault(scene, secret, window.get(), "Command7");

        if (asked) {
            QVERIFY(!seen.messages.isEmpty());
            QCOMPARE(seen.messages.takeFirst().style, MessageStyle::YesNoCritical);  // the confirmation
        }
        FileError expected(FileOp(op), secret, errorCode);
        if (asked) expected.setBytesDone(zeroed);  // the message says how far the zeros reached
        expectFailureShown(window.get(), seen, fileErrorText(expected), MainWindow::normalCaption());
        // The file stays, and a byte once zeroed stays zero.
        QVERIFY(readBytes(secret) == std::string(zeroed, '\0') + original.substr(zeroed));
        QCOMPARE(namesIn(scene.folder()), std::set<std::string>{"秘密.txt"});

        scene.lift(secret, original);
        dialogs->queueFile(qpath(secret));
        dialogs->queueAnswer(kAnswerYes);
        click(window.get(), "Command7");
        const auto shown = dialogs->takeMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, deleted);
        QVERIFY(!fs::exists(secret));
    }

    void aNamedPipeIsRefusedAndNeverHoldsUpAWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("idleWriter");
        for (const bool idle : {false, true}) {
            const char* writer = idle ? ", a writer that never writes" : ", no writer";
            QTest::addRow("chosen file to encode%s", writer) << "encode" << idle;
            QTest::addRow("question file to restore%s", writer) << "restore" << idle;
            QTest::addRow("file to compare%s", writer) << "compare" << idle;
        }
    }

    // A named pipe opens only once a writer comes, which may be never, and
    // with a writer that never writes a read waits for good. Only regular
    // files are read, so it is refused at once.
    void aNamedPipeIsRefusedAndNeverHoldsUpAWindow() {
        QFETCH(QString, window);
        QFETCH(bool, idleWriter);
        const fs::path pipe = dir->file("pipe");
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        const fs::path other = dir->file("other");
        writeBytes(other, "abc");

        std::unique_ptr<QWidget> shownWindow;
        std::optional<PipeRescuer> rescuer;
        if (window == "encode") {
            auto main = mainWindowReadyToEncode(pipe);
            rescuer.emplace(pipe, idleWriter);
            click(main.get(), "Command4");
            shownWindow = std::move(main);
        } else if (window == "restore") {
            auto restore = std::make_unique<RestoreWindow>(*dialogs);
            rescuer.emplace(pipe, idleWriter);
            chooseAndClick(restore.get(), "Command1", pipe);
            // Nothing was read: the walk has not started.
            QVERIFY(!control<QPushButton>(restore.get(), "Command2")->isEnabled());
            shownWindow = std::move(restore);
        } else {
            auto compare = std::make_unique<CompareWindow>(*dialogs);
            chooseAndClick(compare.get(), "Command1", other);
            chooseAndClick(compare.get(), "Command2", pipe);
            rescuer.emplace(pipe, idleWriter);
            click(compare.get(), "Command3");
            QCOMPARE(control<QListWidget>(compare.get(), "List1")->count(), 0);
            shownWindow = std::move(compare);
        }
        QCOMPARE(rescuer->writerHeld(), idleWriter);
        QVERIFY2(!rescuer->finish(), "the window waited on the named pipe");
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(fs::is_fifo(pipe));
        expectOnlyMessage(fileErrorText(FileError(FileOp::Open, pipe, ENOTSUP)));
        QVERIFY(!fs::exists(dir->file("pipe.qu1")));
        QVERIFY(!fs::exists(dir->file("pipe.mon")));
    }
};

int main(int argc, char** argv) {
    // Before QApplication starts any thread.
    enterPrivateMounts();
    // Our own row choice is taken out before Qt Test reads the arguments.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], kFolderFaultsOnly) == 0) rowSet = RowSet::FolderFaultsOnly;
        else if (std::strcmp(argv[i], kAllButFolderFaults) == 0) rowSet = RowSet::AllButFolderFaults;
        else args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    QApplication app(count, args.data());
    FaultWindowsTest test;
    const int failures = QTest::qExec(&test, count, args.data());
    // ctest shows the exit status 77 as "Skipped": a run that could not make
    // the folder faults must not pass as having tested them.
    if (failures == 0 && skippedFolderFaultRows > 0) {
        std::fprintf(stderr, "%d rows skipped (%s): reported as a skip\n", skippedFolderFaultRows,
                     privateMountsFailure().c_str());
        return kSkippedExitStatus;
    }
    // A failure count must never read as a skip.
    return failures == kSkippedExitStatus ? failures + 1 : failures;
}

#include "fault_windows_test.moc"
