// SPDX-License-Identifier: MIT
#pragma once
// The windows name the font "ＭＳ Ｐゴシック". Where it is not installed, a
// Japanese proportional gothic stands in for it.

#include <QFont>
#include <QString>

namespace anshou {

QString windowsGothicFamily();  // "ＭＳ Ｐゴシック"

// Registers the stand-ins once; safe to call again.
void installJapaneseFontSubstitutes();

// The gothic at a point size, with the Japanese writing system.
QFont japaneseGothic(qreal pointSize);

}  // namespace anshou
