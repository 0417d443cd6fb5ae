// SPDX-License-Identifier: MIT
#pragma once
// Where the install puts the Japanese user's manual, which messages name
// when they send the user to one of its sections. Set by the build from its
// install prefix; the package is built for /usr.

namespace anshou {

// Kept whole in the program (not folded into the code that uses it), so the
// package check can find the very path the program shows.
extern const char kInstalledManualJa[];

}  // namespace anshou
