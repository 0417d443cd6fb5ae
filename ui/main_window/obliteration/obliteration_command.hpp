// SPDX-License-Identifier: MIT
#pragma once
// The main window's "ファイルの抹殺" command: the user picks a file, which is
// opened and checked at once (a link, a file with other names, anything but
// a regular file is refused without asking), confirms that it cannot be
// restored, and that same file is overwritten with zeros and deleted.

class QWidget;

namespace anshou {

class DialogService;
class ObliterationObserver;

// Starts the command; its steps go on from the event loop as each run ends.
// window (never null) is the main window: the parent of the dialogs, whose
// cursor waits during the overwrite; dialogs outlives it.
// observer (tests only) looks on between the steps.
void runObliterationCommand(QWidget* window, DialogService& dialogs,
                            ObliterationObserver* observer = nullptr);

}  // namespace anshou
