#pragma once
// The main window's "ファイルの抹殺" command: the user picks a file, which is
// opened and checked at once (a link, a file with other names, anything but
// a regular file is refused without asking), confirms that it cannot be
// restored, and that same file is overwritten with zeros and deleted.

class QWidget;

namespace anshou {

class DialogService;
class ObliterationObserver;

// Runs the whole command inside the click. window (never null) is the main
// window: the parent of the dialogs, whose cursor waits during the overwrite.
// observer (tests only) looks on between the steps.
void runObliterationCommand(QWidget* window, DialogService& dialogs,
                            ObliterationObserver* observer = nullptr);

}  // namespace anshou
