// SPDX-License-Identifier: MIT
#pragma once
// Control places are given in twips (1/1440 inch) and turned into pixels
// through the screen's logical DPI: 15 twips are one pixel at 96 dpi.

#include <QRect>
#include <QSize>

class QAbstractScrollArea;
class QWidget;

namespace anshou {

int twipsToPixels(int twips, qreal logicalDpi);

// Twips rectangle (left, top, width, height) in pixels at the widget's DPI.
QRect twipsRect(const QWidget* widget, int left, int top, int width, int height);
QSize twipsSize(const QWidget* widget, int width, int height);

// Places a control at a twips rectangle within its parent.
void placeInTwips(QWidget* control, int left, int top, int width, int height);

// The height, near height, at which a framed list keeps its bottom border at
// a fractional scale (1.5 for 144 dpi). The list's inside ends where its
// border begins; where that falls between screen pixels, the inside is drawn
// over the border. top is the list's top within its window. Unchanged at
// whole scales.
int heightKeepingBottomBorder(int top, int height, qreal devicePixelRatio);

// placeInTwips for a list or another framed scroll area.
void placeListInTwips(QAbstractScrollArea* list, int left, int top, int width, int height);

}  // namespace anshou
