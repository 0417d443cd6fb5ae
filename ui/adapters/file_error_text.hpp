// SPDX-License-Identifier: MIT
#pragma once
// A failed file operation as the Japanese sentence the user is shown: what
// could not be done, to which file, and the system's reason.

#include "core/disk/file_io.hpp"

#include <QString>

namespace anshou {

QString fileErrorText(const FileError& error);
// The reason for an errno value in the tool's own Japanese words; the
// system's text (in its locale) only where the tool has none of its own.
QString systemReasonText(int errorCode);

}  // namespace anshou
