// SPDX-License-Identifier: MIT
#include "ui/layout/japanese_fonts.hpp"

#include <QStringList>

namespace anshou {

QString windowsGothicFamily() { return QStringLiteral("ＭＳ Ｐゴシック"); }

void installJapaneseFontSubstitutes() {
    QFont::insertSubstitutions(
        windowsGothicFamily(),
        {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"), QStringLiteral("Noto Sans CJK JP"),
         QStringLiteral("VL PGothic"), QStringLiteral("Takao PGothic"), QStringLiteral("IPAGothic")});
}

QFont japaneseGothic(qreal pointSize) {
    installJapaneseFontSubstitutes();
    QFont font(windowsGothicFamily());
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace anshou
