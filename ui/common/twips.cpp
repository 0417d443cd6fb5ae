/*
 * Scales lengths in twips to whole pixels by a widget's vertical logical DPI, used for both axes.
 */
#include "twips.hpp"

#include <QWidget>
#include <cmath>

namespace anshou {

int twipsToPixels(int twips, qreal logicalDpi) {
    // Rounds to the nearest pixel: at 96 dpi, 100 twips are 6.67 and give 7.
    return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

namespace {
qreal dpiOf(const QWidget* widget) {
    return widget ? widget->logicalDpiY() : 96.0;
}
}  // namespace

QRect twipsRect(const QWidget* widget, int left, int top, int width, int height) {
    const qreal dpi = dpiOf(widget);
    // Each number is rounded alone, so edges can shift by a pixel: at 96 dpi, left 8 and width 8
    // give 1 and 1, while 16 twips give 1.
    return QRect(twipsToPixels(left, dpi), twipsToPixels(top, dpi), twipsToPixels(width, dpi),
                 twipsToPixels(height, dpi));
}

QSize twipsSize(const QWidget* widget, int width, int height) {
    const qreal dpi = dpiOf(widget);
    return QSize(twipsToPixels(width, dpi), twipsToPixels(height, dpi));
}

void placeInTwips(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(twipsRect(control, left, top, width, height));
}

}  // namespace anshou
