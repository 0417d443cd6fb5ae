#pragma once
// The one way the windows run file work. The work runs on a thread of its
// own while the window keeps repainting but takes no input; the caption says
// a run is under way (where a running caption is given) and the cursor
// waits. A run that lasts over half a second shows a modal progress dialog,
// with "キャンセル" where stopping is safe. Afterwards a failure reaches the
// user as the Japanese message naming the file and the reason, shown once
// the caption is back to normal. A close request during a run stops it
// where it can be stopped, else waits for it, and closes the window after.

#include "run_control.hpp"

#include <QString>
#include <functional>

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

// Returns true when the work ran to its end; false after a failure or a
// cancel (the message, if any, has been shown). An empty runningCaption
// keeps the caption.
bool runFileOperation(QWidget* window, DialogService& dialogs, const QString& runningCaption,
                      RunKind kind, const FileWork& work);

// Short work that neither reports nor stops.
bool runFileOperation(QWidget* window, DialogService& dialogs, const QString& runningCaption,
                      const std::function<void()>& work);

}  // namespace anshou
