// SPDX-License-Identifier: MIT
#pragma once
// A main window whose buttons open the real restoration and comparison
// windows, all answering from the same scripted dialogs. Header only: a test
// that includes it links the three window libraries itself.

#include "ui/compare_window/compare_window.hpp"
#include "ui/main_window/main_window.hpp"
#include "ui/restore_window/restore_window.hpp"
#include "tests/support/scripted_dialogs.hpp"

#include <memory>

namespace anshou::testing {

inline std::unique_ptr<MainWindow> mainWindowWithChildren(ScriptedDialogs& dialogs) {
    return std::make_unique<MainWindow>(
        dialogs, ChildWindowFactories{[&dialogs] { return new RestoreWindow(dialogs); },
                                      [&dialogs] { return new CompareWindow(dialogs); }});
}

}  // namespace anshou::testing
