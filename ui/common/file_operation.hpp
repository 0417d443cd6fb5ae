#pragma once
// The one way the windows run file work: the cursor waits (and the caption
// says so, where a running caption is given) while it runs, and a failure
// reaches the user as the Japanese message naming the file and the reason,
// shown once the caption is back to normal.

#include <QString>
#include <functional>

class QWidget;

namespace anshou {

class DialogService;

// Returns true when operation ran to its end; false after a FileError,
// which has then been shown. An empty runningCaption keeps the caption.
bool runFileOperation(QWidget* window, DialogService& dialogs, const QString& runningCaption,
                      const std::function<void()>& operation);

}  // namespace anshou
