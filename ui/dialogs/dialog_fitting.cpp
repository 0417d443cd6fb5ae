// SPDX-License-Identifier: MIT
#include "ui/dialogs/dialog_fitting.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace anshou {

namespace {

enum Column { kName, kSize, kType, kDate };

int widest(const QFontMetrics& metrics, const QStringList& texts) {
    int width = 0;
    for (const QString& text : texts) width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

// The longest texts the columns show, formatted as the dialog's model
// formats them: sizes and dates in the system's locale.
QStringList sizeSamples() {
    const QLocale locale = QLocale::system();
    QStringList samples{locale.formattedDataSize(1023)};
    for (int power = 1; power <= 5; ++power)
        samples << locale.formattedDataSize(static_cast<qint64>(1023.99 * std::pow(1024.0, power)));
    return samples;
}

QStringList dateSamples() {
    const QLocale locale = QLocale::system();
    QStringList samples;
    for (int month = 1; month <= 12; ++month)
        samples << locale.toString(QDateTime(QDate(2088, month, 28), QTime(23, 58, 58)),
                                   QLocale::ShortFormat);
    return samples;
}

QStringList typeSamples() {
    const QMimeDatabase mime;
    QStringList samples;
    for (const char* word : {"Folder", "Drive", "Shortcut", "Unknown"})
        samples << QCoreApplication::translate("QAbstractFileIconProvider", word);
    for (const char* name : {"application/x-anshou-question", "text/plain", "application/octet-stream",
                             "application/x-zerosize"})
        samples << mime.mimeTypeForName(QString::fromLatin1(name)).comment();
    return samples;
}

}  // namespace

void fitFileDialog(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!tree || !splitter || !dialog.layout()) return;
    QHeaderView* header = tree->header();
    const QFontMetrics metrics(tree->font());
    // Room for the cell's margins and, in the header, the sort arrow.
    const int padding = metrics.height() + 2 * metrics.averageCharWidth();
    auto columnWidth = [&](int column, const QStringList& samples) {
        const QString title =
            tree->model() ? tree->model()->headerData(column, Qt::Horizontal).toString() : QString();
        return std::max(widest(metrics, samples), metrics.horizontalAdvance(title)) + padding;
    };
    const int size = columnWidth(kSize, sizeSamples());
    const int type = columnWidth(kType, typeSamples());
    const int date = columnWidth(kDate, dateSamples());
    int name = metrics.horizontalAdvance(QString(20, QChar(0x3042)));  // 20 kana

    // The places beside the list show "Computer" and the home folder whole.
    const int places = widest(metrics, {QCoreApplication::translate("QFileSystemModel", "Computer"),
                                        QDir::home().dirName()}) +
                       2 * metrics.height() + 3 * metrics.averageCharWidth();
    const QMargins margins = dialog.layout()->contentsMargins();
    const int listFrame =
        2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree) + 2;
    const int around = margins.left() + margins.right() + places + splitter->handleWidth() + listFrame;

    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int maxWidth = available.width() * 9 / 10;
    // On a narrow screen the names give way; the other columns stay whole.
    name = std::clamp(maxWidth - around - size - type - date, 8 * metrics.height(), name);

    header->resizeSection(kName, name);
    header->resizeSection(kSize, size);
    header->resizeSection(kType, type);
    header->resizeSection(kDate, date);
    const int list = name + size + type + date + listFrame;
    splitter->setSizes({places, list});
    const int width =
        std::min(maxWidth, std::max(dialog.sizeHint().width(), around + name + size + type + date));
    const int height =
        std::min(available.height() * 8 / 10, std::max(dialog.sizeHint().height(), width * 3 / 5));
    dialog.resize(width, height);
}

void keepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    // Window managers draw titles larger and bold, beside an icon and up to
    // three buttons of about a title bar's height each.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    const QFontMetrics metrics(titleFont);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
    // The box takes its width from its layout's minimum.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
}

}  // namespace anshou
