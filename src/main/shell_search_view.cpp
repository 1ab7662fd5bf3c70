#include "main/shell_search_view.h"

#include "main/main_shell_view.h"
#include "main/search_result_row.h"
#include "main/shell_search.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString NOTHING_FOUND = QStringLiteral("Ничего не найдено");

// The down arrow in the field goes to the first result shown, as the pointer can.
class FieldDownToResults : public QObject {
public:
    FieldDownToResults(QLineEdit *field, QWidget *list) : QObject(field), list_(list) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Down)
            return false;
        QLayout *rows = list_ && list_->isVisibleTo(list_->window()) ? list_->layout() : nullptr;
        for (int i = 0; rows && i < rows->count(); ++i) {
            auto *row = qobject_cast<SearchResultRow *>(rows->itemAt(i)->widget());
            if (row && !row->isHidden()) {
                row->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> list_;
};

// The index of the result row that has the focus, or -1.
int focused_row(QWidget *list)
{
    const QWidget *focus = QApplication::focusWidget();
    QLayout *rows = list->layout();
    for (int i = 0; focus && i < rows->count(); ++i) {
        const QWidget *row = rows->itemAt(i)->widget();
        if (row && (row == focus || row->isAncestorOf(focus)))
            return i;
    }
    return -1;
}

} // namespace

ShellSearchView::ShellSearchView(MainShellView &view, ShellSearch &search, QObject *parent)
    : QObject(parent), view_(view)
{
    connect(view_.search_field, &QLineEdit::textChanged, &search, &ShellSearch::text_changed);
    connect(view_.search_field, &QLineEdit::returnPressed, &search, &ShellSearch::run);
    view_.search_field->installEventFilter(new FieldDownToResults(view_.search_field, view_.search_list));
}

void ShellSearchView::hide()
{
    _clear_rows();
    view_.search_hint->hide();
    view_.search_results->hide();
}

void ShellSearchView::clear_field()
{
    const QSignalBlocker quiet(view_.search_field);
    view_.search_field->clear();
}

void ShellSearchView::_clear_rows()
{
    // A row with the focus hands it back to the field, rather than to whatever tile comes
    // next in the tab order.
    if (focused_row(view_.search_list) >= 0)
        view_.search_field->setFocus(Qt::OtherFocusReason);
    // A row may be the one whose press is running: it goes at the end of the event.
    for (QWidget *row : view_.search_list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
}

void ShellSearchView::draw(const AppSearch::Items &items)
{
    // Lists that arrive while the user walks the results keep the focus at the same place,
    // with its ring when the keys took it there.
    const int focused = focused_row(view_.search_list);
    const auto *was = qobject_cast<const SearchResultRow *>(QApplication::focusWidget());
    const Qt::FocusReason again = was && was->focus_visible() ? Qt::TabFocusReason : Qt::OtherFocusReason;
    _clear_rows();
    view_.search_results->show();
    if (items.isEmpty()) {
        view_.search_hint->setText(NOTHING_FOUND);
        UIKit::set_text_color(view_.search_hint, UIKit::MUTED);
        view_.search_hint->show();
        return;
    }
    view_.search_hint->hide();
    auto *list = static_cast<QVBoxLayout *>(view_.search_list->layout());
    // The rows follow the field in the tab order, before the tiles below them.
    QWidget *before = view_.search_field;
    for (const AppSearch::Item &item : items) {
        auto *row = new SearchResultRow(item, view_.search_list);
        connect(row, &SearchResultRow::chosen, this, &ShellSearchView::chosen);
        list->addWidget(row);
        row->show();
        QWidget::setTabOrder(before, row);
        before = row;
    }
    if (focused >= 0)
        list->itemAt(std::min(focused, int(list->count()) - 1))->widget()->setFocus(again);
}
