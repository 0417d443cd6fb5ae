// SPDX-License-Identifier: MIT
#include "ui/widgets/path_label.hpp"

#include <QPainter>
#include <QStyle>

namespace anshou {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    // A path is shown as it is, never read as markup; its end shows.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

QString PathLabel::shownText() const {
    const int room = contentsRect().width() - 2 * margin() - (indent() > 0 ? indent() : 0);
    return fontMetrics().elidedText(text(), Qt::ElideLeft, room);
}

void PathLabel::paintEvent(QPaintEvent* event) {
    // Only the border: QLabel's own painting would draw the whole text, which
    // is drawn cut at its start below.
    QFrame::paintEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

}  // namespace anshou
