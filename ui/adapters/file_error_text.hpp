// SPDX-License-Identifier: MIT
#pragma once
// A failed file operation as the Japanese sentence the user is shown: what
// could not be done, to which file, and the system's reason.

#include "core/disk/file_io.hpp"

#include <QString>

namespace anshou {

QString fileErrorText(const FileError& error);
// The system's reason for an errno value, in Japanese.
QString systemReasonText(int errorCode);

}  // namespace anshou
