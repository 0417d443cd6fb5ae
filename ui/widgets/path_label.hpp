// SPDX-License-Identifier: MIT
#pragma once
// A one-line field that shows a path. A path too long for the field shows
// its end, where the file's name is, after "…", so it is plain that the
// start is cut; text() and screen readers keep the whole path.

#include <QLabel>

namespace anshou {

class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr);

    // What the field shows for text at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace anshou
