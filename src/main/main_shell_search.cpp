// The launcher's search: the field and the results card that MainShellView builds
// (SearchField, SearchResults), the debounce of typing, the last lists of students and chats
// fetched for it, and opening a result. The matching is AppSearch's.
#include "main/main_shell.h"

#include "chat/chat_unread.h"
#include "main/main_shell_view.h"
#include "main/search_result_row.h"
#include "platform/clock.h"
#include "platform/json_text.h"
#include "services/api_client.h"
#include "tickets/ticket_store.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString NOTHING_FOUND = QStringLiteral("Ничего не найдено");

bool sees_students(const QString &role)
{
    return role == QLatin1String("teacher") || role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

QJsonArray students_of(const QJsonValue &data)
{
    if (data.isArray())
        return data.toArray();
    const QJsonValue list = data.toObject().value(QStringLiteral("students"));
    return list.isArray() ? list.toArray() : QJsonArray();
}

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

void MainShell::_connect_search()
{
    connect(view_->search_field, &QLineEdit::textChanged, this, &MainShell::_on_search_text_changed);
    connect(view_->search_field, &QLineEdit::returnPressed, this, &MainShell::_run_search);
    view_->search_field->installEventFilter(new FieldDownToResults(view_->search_field, view_->search_list));
}

void MainShell::_on_search_text_changed(const QString &text)
{
    search_query_ = text;
    if (!search_timer_ && context_.clock) {
        search_timer_ = context_.clock->create_timer(this);
        search_timer_->setObjectName(QStringLiteral("SearchDebounce"));
        search_timer_->set_single_shot(true);
        connect(search_timer_, &ClockTimer::timeout, this, &MainShell::_run_search);
    }
    if (search_timer_)
        search_timer_->start(qint64(SEARCH_DEBOUNCE * 1000));
    if (!AppSearch::is_searchable(text))
        _hide_search();
}

void MainShell::_run_search()
{
    if (search_timer_)
        search_timer_->stop();
    const QString query = search_query_.trimmed();
    if (!AppSearch::is_searchable(query)) {
        _hide_search();
        return;
    }
    _draw_search();
    _fetch_search_lists(query);
}

TicketStore *MainShell::_ticket_store()
{
    if (!ticket_store_ && context_.make_ticket_store) {
        ticket_store_ = context_.make_ticket_store();
        if (ticket_store_)
            ticket_store_->load_catalog();
    }
    return ticket_store_.get();
}

void MainShell::_hide_search()
{
    search_items_.clear();
    if (!view_)
        return;
    _clear_search_rows();
    view_->search_hint->hide();
    view_->search_results->hide();
}

void MainShell::_clear_search_rows()
{
    // A row with the focus hands it back to the field, rather than to whatever tile comes
    // next in the tab order.
    if (focused_row(view_->search_list) >= 0)
        view_->search_field->setFocus(Qt::OtherFocusReason);
    // A row may be the one whose press is running: it goes at the end of the event.
    for (QWidget *row : view_->search_list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
}

void MainShell::_draw_search()
{
    const QString query = search_query_.trimmed();
    search_items_ = AppSearch::all(query, _resolve_tab_keys(), search_students_, search_chats_, _ticket_store());
    // Lists that arrive while the user walks the results keep the focus at the same place,
    // with its ring when the keys took it there.
    const int focused = focused_row(view_->search_list);
    const auto *was = qobject_cast<const SearchResultRow *>(QApplication::focusWidget());
    const Qt::FocusReason again = was && was->focus_visible() ? Qt::TabFocusReason : Qt::OtherFocusReason;
    _clear_search_rows();
    view_->search_results->show();
    if (search_items_.isEmpty()) {
        view_->search_hint->setText(NOTHING_FOUND);
        UIKit::set_text_color(view_->search_hint, UIKit::MUTED);
        view_->search_hint->show();
        return;
    }
    view_->search_hint->hide();
    auto *list = static_cast<QVBoxLayout *>(view_->search_list->layout());
    // The rows follow the field in the tab order, before the tiles below them.
    QWidget *before = view_->search_field;
    for (const AppSearch::Item &item : std::as_const(search_items_)) {
        auto *row = new SearchResultRow(item, view_->search_list);
        connect(row, &SearchResultRow::chosen, this, &MainShell::_open_search_result);
        list->addWidget(row);
        row->show();
        QWidget::setTabOrder(before, row);
        before = row;
    }
    if (focused >= 0)
        list->itemAt(std::min(focused, int(list->count()) - 1))->widget()->setFocus(again);
}

QCoro::Task<> MainShell::_fetch_search_lists(QString query)
{
    // One fetch at a time; what is typed meanwhile is looked at when it ends.
    if (search_fetch_running_)
        co_return;
    search_fetch_running_ = true;
    QPointer<MainShell> self(this);
    const int round = search_round_;
    // Lists fetched for an earlier round (another user, say) are dropped; the current text is
    // searched again, with a fetch of its own.
    auto moved_on = [&] {
        if (search_round_ == round)
            return false;
        search_fetch_running_ = false;
        _run_search();
        return true;
    };
    ShellSession *session = context_.session;
    ApiClient *api = context_.api;
    QJsonArray students;
    QJsonArray chats;
    if (api && session->is_logged_in()) {
        if (sees_students(session->role())) {
            const QString path = QStringLiteral("/students");
            const ApiQuery students_query{{QStringLiteral("q"), query},
                                          {QStringLiteral("limit"), SEARCH_STUDENTS_LIMIT}};
            const ApiOutcome outcome = co_await api->get_json(path, students_query);
            if (!self || moved_on())
                co_return;
            if (outcome.ok)
                students = students_of(outcome.data);
        }
        if (session->is_logged_in() && session->can_chat()) {
            const QString path = QStringLiteral("/chats");
            const ApiOutcome outcome = co_await api->get_json(path);
            if (!self || moved_on())
                co_return;
            if (outcome.ok)
                chats = ChatUnread::chats_of(outcome.data);
        }
    }
    search_fetch_running_ = false;
    // Lists for a query the user has moved on from are not shown: the search runs again.
    if (search_query_.trimmed() != query) {
        _run_search();
        co_return;
    }
    search_students_ = students;
    search_chats_ = chats;
    _draw_search();
}

void MainShell::_clear_search()
{
    _forget_search();
    if (view_) {
        const QSignalBlocker quiet(view_->search_field);
        view_->search_field->clear();
    }
    _hide_search();
}

void MainShell::_open_search_result(const AppSearch::Item &item)
{
    _clear_search();
    if (item.kind == AppSearch::KIND_SECTION)
        _open_section(item.id);
    else if (item.kind == AppSearch::KIND_STUDENT)
        _open_section(QStringLiteral("students"));
    else if (item.kind == AppSearch::KIND_CHAT)
        _open_chat_by_id(item.id);
    else if (item.kind == AppSearch::KIND_TICKET)
        _open_ticket(item.id, item.title);
    else
        _open_section(item.id);
}

QString MainShell::_search_owner() const
{
    const ShellSession *session = context_.session;
    if (!session->is_logged_in())
        return {};
    return session->role() + QLatin1Char('\n') +
        json_text(session->user().value(QStringLiteral("id")), JsonText::PRECISE);
}

void MainShell::_forget_search()
{
    ++search_round_;
    search_query_.clear();
    search_students_ = {};
    search_chats_ = {};
    search_items_.clear();
    if (search_timer_)
        search_timer_->stop();
}
