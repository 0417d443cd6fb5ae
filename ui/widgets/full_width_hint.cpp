// SPDX-License-Identifier: MIT
#include "ui/widgets/full_width_hint.hpp"

#include <QLineEdit>

namespace anshou {

FullWidthHint::FullWidthHint(QLineEdit* answerBox, QWidget* parent) : QLabel(hintText(), parent) {
    setObjectName(QStringLiteral("FullWidthHint"));
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    hide();
    connect(answerBox, &QLineEdit::textChanged, this, &FullWidthHint::follow);
    // textChanged reports only later changes, so text already in the box is checked once here.
    follow(answerBox->text());
}

QString FullWidthHint::hintText() { return QStringLiteral("全角の英数字が含まれています"); }

bool FullWidthHint::holdsFullWidthAlphanumerics(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Three separate ranges, because full-width signs such as ＠ lie between them and must not
        // count: "ab１" matches at its third character, "＠" never does.
        if ((u >= u'０' && u <= u'９') || (u >= u'Ａ' && u <= u'Ｚ') || (u >= u'ａ' && u <= u'ｚ'))
            return true;
    }
    return false;
}

// Runs on each text change; an empty answer holds no match, so clearing the box hides the line.
void FullWidthHint::follow(const QString& answer) { setVisible(holdsFullWidthAlphanumerics(answer)); }

}  // namespace anshou
