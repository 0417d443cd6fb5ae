// SPDX-License-Identifier: MIT
#pragma once
// A line under an answer box that shows while the answer holds full-width
// letters or digits (１９９８, ｐｏｃｈｉ). They look like their half-width
// twins in the box and in the list but give another key, so an input
// method left in full-width mode is the commonest slip nobody can see.

#include <QLabel>

class QLineEdit;

namespace anshou {

class FullWidthHint : public QLabel {
    Q_OBJECT
public:
    FullWidthHint(QLineEdit* answerBox, QWidget* parent);

    static QString hintText();  // "全角の英数字が含まれています"
    static bool holdsFullWidthAlphanumerics(const QString& text);

private:
    void follow(const QString& answer);
};

}  // namespace anshou
