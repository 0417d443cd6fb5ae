// SPDX-License-Identifier: MIT
#include "ui/restore_window/installed_manual.hpp"

namespace anshou {

const char kInstalledManualJa[] = ANSHOU_INSTALLED_MANUAL_JA;

}  // namespace anshou
