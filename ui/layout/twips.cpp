// SPDX-License-Identifier: MIT
#include "ui/layout/twips.hpp"

#include <QAbstractScrollArea>
#include <QWidget>
#include <cmath>

namespace anshou {

int twipsToPixels(int twips, qreal logicalDpi) {
    return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

namespace {
qreal dpiOf(const QWidget* widget) { return widget ? widget->logicalDpiY() : 96.0; }
}  // namespace

QRect twipsRect(const QWidget* widget, int left, int top, int width, int height) {
    const qreal dpi = dpiOf(widget);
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

int heightKeepingBottomBorder(int top, int height, qreal devicePixelRatio) {
    const auto onPixels = [&](int candidate) {
        const qreal bottomRow = (top + candidate - 1) * devicePixelRatio;
        return std::abs(bottomRow - std::round(bottomRow)) < 1e-6;
    };
    // Scales in steps of a quarter repeat every four pixels.
    for (int change = 0; change <= 4; ++change) {
        if (onPixels(height - change)) return height - change;
        if (onPixels(height + change)) return height + change;
    }
    return height;
}

void placeListInTwips(QAbstractScrollArea* list, int left, int top, int width, int height) {
    QRect rect = twipsRect(list, left, top, width, height);
    const QWidget* parent = list->parentWidget();
    const int topInWindow = parent ? parent->mapTo(parent->window(), rect.topLeft()).y() : rect.top();
    rect.setHeight(heightKeepingBottomBorder(topInWindow, rect.height(), list->devicePixelRatioF()));
    list->setGeometry(rect);
}

}  // namespace anshou
