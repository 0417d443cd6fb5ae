// SPDX-License-Identifier: MIT
#include "ui/widgets/path_tool_tip.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

namespace anshou {

QStringList breakToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    // Whole characters only: a surrogate pair or a combining mark stays together.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end = graphemes.toNextBoundary(); end != -1;
         start = end, end = graphemes.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        if (character == u"\n") {
            lines << line;
            line.clear();
            continue;
        }
        if (!line.isEmpty() && metrics.horizontalAdvance(line + character) > width) {
            const qsizetype slash = line.lastIndexOf(u'/');
            if (slash >= 0 && slash + 1 >= line.size() / 2 && slash + 1 < line.size()) {
                lines << line.left(slash + 1);
                line = line.mid(slash + 1);
            } else {
                lines << line;
                line.clear();
            }
        }
        line += character;
    }
    lines << line;
    return lines;
}

void setPlainToolTip(QWidget* widget, const QString& text) {
    const QFontMetrics metrics(QToolTip::font());
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int width = std::min(metrics.averageCharWidth() * 80, screenWidth * 2 / 3);
    QStringList lines = breakToWidth(text, metrics, width);
    for (QString& line : lines) line = line.toHtmlEscaped();
    // Markup of our own, so that nothing in the text is read as markup; the
    // lines are kept as broken here.
    widget->setToolTip(QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>")) +
                       QStringLiteral("</p>"));
    // Without a description of its own, the widget's tip, markup and all,
    // would be read.
    widget->setAccessibleDescription(text);
}

}  // namespace anshou
