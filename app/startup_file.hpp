// SPDX-License-Identifier: MIT
#pragma once
// A file the tool was started with: a file manager opens a question file (or
// any file) with the tool by passing its path. A question file opens in the
// restore window, and so does an encoded file (.qu1), with the question file
// beside it; any other file is chosen for encoding.

#include <filesystem>
#include <string>
#include <vector>

namespace anshou {

class DialogService;
class MainWindow;

// Acts on the arguments after the program's name, as given (their bytes):
// none changes nothing; one existing file opens as described above; anything
// else (several arguments, a missing file, a folder, a name the windows
// cannot hold exactly) is refused with a message naming it. The main window
// must be shown already.
void openStartupFiles(MainWindow& window, DialogService& dialogs, const std::vector<std::string>& arguments);

// The same, once the window is on the screen: until the window manager has
// placed it, the window stands at the screen's top left corner as far as Qt
// knows, and a message or window opened over it would go there.
void openStartupFilesOnceShown(MainWindow& window, DialogService& dialogs,
                               std::vector<std::string> arguments);

// The absolute form of a path given relative to the working folder, without
// "." parts and doubled slashes; ".." is kept, since a link may stand before it.
std::filesystem::path absoluteStartupPath(const std::filesystem::path& given);

}  // namespace anshou
