// SPDX-License-Identifier: MIT
#pragma once
// The one way the windows run file work. The work runs on a thread of its
// own and the call returns at once; the command goes on in `then`, called
// from the application's event loop once the work has ended. While it runs
// the window repaints but takes no input, the caption says a run is under
// way (where a running caption is given) and the cursor waits. A run that
// lasts over half a second shows a progress dialog over the window, with
// "キャンセル" where stopping is safe. Afterwards a failure reaches the user
// as the Japanese message naming the file and the reason, shown once the
// caption is back to normal. A close request during a run stops it where it
// can be stopped, else waits for it, and closes the window after; `then` is
// not called then.

#include "ui/run/command_gate.hpp"
#include "core/disk/run_control.hpp"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace anshou {

class DialogService;

enum class RunKind {
    Encoding,      // can be cancelled; a message says so afterwards
    Restoration,   // can be cancelled; a message says so afterwards
    Comparison,    // can be cancelled; the result itself says it was stopped
    Obliteration,  // never stopped: zeroed bytes cannot be given back
    Other,         // short work that neither reports nor stops
};

// The work gets the stop request and somewhere to report its bytes; it runs
// off the user-interface thread, so it must not touch any widget.
using FileWork = std::function<void(const RunControl&)>;
// true when the work ran to its end; false after a failure or a cancel (the
// message, if any, has been shown).
using RunContinuation = std::function<void(bool ended)>;

struct RunRequest {
    QString runningCaption;  // empty keeps the caption
    RunKind kind = RunKind::Other;
    QString fileName;  // shown in the progress dialog
    // Working files that may stay behind if the program has to leave a run
    // that does not stop (named in the message that offers to leave).
    QStringList workingFiles;
};

void startFileOperation(QWidget* window, DialogService& dialogs, const RunRequest& request, FileWork work,
                        RunContinuation then);

// Short work that neither reports nor stops.
void startFileOperation(QWidget* window, DialogService& dialogs, std::function<void()> work,
                        RunContinuation then);

// The run under way, if any: the main window's close and the program's quit
// hand it the windows to close once it has ended (stopping it where it can
// stop). False when no run is under way.
bool closeWhenRunEnds(const std::vector<QPointer<QWidget>>& windows);

// The moments a run acts on, for tests that drive the clock themselves.
struct RunTiming {
    std::chrono::milliseconds dialogDelay{500};     // a shorter run shows no dialog
    std::chrono::milliseconds timeLeftAfter{3000};  // the estimate needs a few seconds
    std::chrono::milliseconds stallAfter{5000};     // a stop not taken by then: the device hangs
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
    // Leaves the program at once: a thread stuck in the kernel cannot be joined.
    std::function<void()> leave;
};
RunTiming& runTiming();

}  // namespace anshou
