// SPDX-License-Identifier: MIT
#pragma once
// What screen readers are told a window is. Qt exposes a plain QWidget as a
// "client" area (a filler), whatever window it is; the main window is a
// frame and the windows it opens are dialogs.

namespace anshou {

// Registers the roles with Qt's accessibility; once is enough, again is harmless.
void registerWindowRoles();

}  // namespace anshou
