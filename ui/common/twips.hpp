#pragma once
// Control places are given in twips (1/1440 inch) and turned into pixels
// through the screen's logical DPI: 15 twips are one pixel at 96 dpi.

#include <QRect>
#include <QSize>

class QWidget;

namespace anshou {

int twipsToPixels(int twips, qreal logicalDpi);

// Twips rectangle (left, top, width, height) in pixels at the widget's DPI.
QRect twipsRect(const QWidget* widget, int left, int top, int width, int height);
QSize twipsSize(const QWidget* widget, int width, int height);

// Places a control at a twips rectangle within its parent.
void placeInTwips(QWidget* control, int left, int top, int width, int height);

}  // namespace anshou
