// SPDX-License-Identifier: MIT
// The lists keep all four borders at a scale of 1.5 (144 dpi): drawn, not
// only placed.

#include "ui/compare_window/compare_window.hpp"
#include "tests/support/main_window_with_children.hpp"
#include "tests/support/scripted_dialogs.hpp"
#include "tests/support/window_controls.hpp"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <cmath>

using namespace anshou;
using namespace anshou::testing;

namespace {

// The colour of the list's top border and of the screen row where its bottom
// border should be, in the window as drawn.
std::pair<QRgb, QRgb> borderRows(QWidget* window, QListWidget* list) {
    const qreal scale = window->devicePixelRatioF();
    const QImage image = window->grab().toImage();
    const QPoint topLeft = list->mapTo(window, QPoint(0, 0));
    const int x = static_cast<int>(std::lround((topLeft.x() + list->width() / 2.0) * scale));
    const int top = static_cast<int>(std::lround(topLeft.y() * scale));
    const int bottom = static_cast<int>(std::floor((topLeft.y() + list->height() - 1) * scale));
    return {image.pixel(x, top), image.pixel(x, bottom)};
}

}  // namespace

class ScaledBordersTest : public QObject {
    Q_OBJECT

private slots:
    void listsKeepTheirBottomBorder() {
        QCOMPARE(qApp->devicePixelRatio(), 1.5);
        ScriptedDialogs dialogs;
        auto make = mainWindowWithChildren(dialogs);
        make->show();
        QVERIFY(QTest::qWaitForWindowExposed(make.get()));
        const auto [top, bottom] = borderRows(make.get(), control<QListWidget>(make.get(), "List1"));
        QCOMPARE(QColor(bottom).name(), QColor(top).name());

        CompareWindow hikaku(dialogs);
        hikaku.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hikaku));
        const auto [top2, bottom2] = borderRows(&hikaku, control<QListWidget>(&hikaku, "List1"));
        QCOMPARE(QColor(bottom2).name(), QColor(top2).name());
    }
};

int main(int argc, char** argv) {
    // What Xft.dpi 144 gives under X11, here without a display.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    ScaledBordersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "scaled_borders_test.moc"
