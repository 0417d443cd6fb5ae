// SPDX-License-Identifier: MIT
#include "ui/widgets/single_line_edit.hpp"

#include <QValidator>
#include <algorithm>

namespace anshou {

namespace {

bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// The line edit validates every change, setText included, and takes the text
// that validate() gives back. Its text never holds a break, so a break in a
// changed text lies in the part just inserted, which ends at the cursor.
class FirstLineValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        const auto firstBreak = std::find_if(input.cbegin(), input.cend(), isLineBreak) - input.cbegin();
        if (firstBreak == input.size()) return Acceptable;
        const qsizetype insertedEnd = std::max<qsizetype>(pos, firstBreak);
        QString kept = input.left(firstBreak) + input.mid(insertedEnd);
        // Only a text that broke the rule above could still hold a break.
        kept.removeIf(isLineBreak);
        input = kept;
        pos = static_cast<int>(firstBreak);
        return Acceptable;
    }
};

}  // namespace

SingleLineEdit::SingleLineEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new FirstLineValidator(this));
}

}  // namespace anshou
