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
// not called then. A thread the system cannot give is a failure like any
// other: its message is shown and the next command may run.

#include "ui/run/command_gate.hpp"
#include "ui/run/run_environment.hpp"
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
                        RunContinuation then, RunEnvironment& environment = programRuns());

// Short work that neither reports nor stops.
void startFileOperation(QWidget* window, DialogService& dialogs, std::function<void()> work,
                        RunContinuation then);

// The run under way, if any: the main window's close and the program's quit
// hand it the windows to close once it has ended (stopping it where it can
// stop). False when no run is under way.
bool closeWhenRunEnds(const std::vector<QPointer<QWidget>>& windows,
                      StopCause cause = StopCause::WindowClosed, RunEnvironment& environment = programRuns());

// The program's run moments (programRuns().timing), for tests that drive the clock.
RunTiming& runTiming();

}  // namespace anshou
