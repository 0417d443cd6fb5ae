// SPDX-License-Identifier: MIT
#pragma once
// Qt's own file dialog and message box in Japanese, whatever the user's
// locale: Qt's Japanese catalogue, the words it misses, and the Japanese
// names of file types.

namespace anshou {

// Installs the translators into the application once; call after the
// application object exists. False when Qt's Japanese catalogue is missing
// (the dialogs then keep Qt's English words).
bool installJapaneseDialogTexts();

}  // namespace anshou
