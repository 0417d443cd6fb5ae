// SPDX-License-Identifier: MIT
#pragma once
// A one-line text box that never holds a line break. A question or an answer
// is one line of the question file, and the list line joins them with an LF,
// so a CR or LF inside either would change the questions and the key.
//
// As on the systems the question files come from, text that arrives with
// line breaks (a paste, a drop, an input method's commit, setText) keeps
// what comes before its first CR or LF and drops the rest; the text after
// the cursor stays.

#include <QLineEdit>

namespace anshou {

class SingleLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SingleLineEdit(QWidget* parent = nullptr);
};

}  // namespace anshou
