// SPDX-License-Identifier: MIT
#include "ui/widgets/wrapped_list_lines.hpp"

#include <QListWidget>
#include <QStyledItemDelegate>

namespace anshou {

namespace {

class WrappingDelegate final : public QStyledItemDelegate {
public:
    WrappingDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The style measures a wrapped text against the option's width, which
        // the list leaves open: the line gets the width the list shows.
        QStyleOptionViewItem wrapped(option);
        wrapped.rect.setWidth(list_->viewport()->width());
        wrapped.features |= QStyleOptionViewItem::WrapText;
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem wrapped(option);
        wrapped.features |= QStyleOptionViewItem::WrapText;
        QStyledItemDelegate::paint(painter, wrapped, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A line of sentences that does not fit starts each sentence on a
        // line of its own, so a break falls between words; a sentence still
        // too long wraps where it is full.
        if (option->fontMetrics.horizontalAdvance(option->text) <= list_->viewport()->width()) return;
        QString& text = option->text;
        for (qsizetype at = text.indexOf(u'。'); at >= 0 && at + 1 < text.size();
             at = text.indexOf(u'。', at + 2))
            text.insert(at + 1, QChar::LineSeparator);
    }

private:
    QListWidget* list_;
};

}  // namespace

void wrapLinesToWidth(QListWidget* list) {
    list->setWordWrap(true);
    list->setItemDelegate(new WrappingDelegate(list));
    // Lines are measured again when the width changes (a vertical scroll bar
    // coming or going).
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

}  // namespace anshou
