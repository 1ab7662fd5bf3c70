/*
 * Joins the chat list's widgets to ChatListModel, which holds the state and makes the requests.
 * Taps, keys, the search field and the socket's events go into the model as calls; its signals
 * come back here, where the handlers read the model's current state and show the widgets that fit
 * it. Nothing here keeps a second copy of the chats or of the status. Several events can ask for a
 * reload at once, and the model drops the ones that come while a reload is waiting.
 */
#include "chat/chat_list.h"

#include "chat/chat_list_rows.h"
#include "services/app_services.h"
#include "services/chat_client.h"
#include "services/session.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

ChatList::ChatList(ChatListContext context, ChatClient *chat, QWidget *parent) : QWidget(parent)
{
    setObjectName(NODE_NAME);
    setFocusPolicy(Qt::ClickFocus); // where the keys go when the peers layer closes
    // Live messages reload the list only while it is on screen.
    context.visible = [this] { return isVisible(); };
    // The visible callback has to be set before this line, since the context is moved into the
    // model here.
    model_ = new ChatListModel(std::move(context), this);
    view_ = ChatListView::build(this, *model_, &press_);

    connect(model_, &ChatListModel::rows_reset, this, &ChatList::_show_state);
    connect(model_, &ChatListModel::filter_applied, this, [this] { view_.rows->reset_rows(); });
    connect(model_, &ChatListModel::row_changed, this,
            [this](int row) { view_.rows->update_row(view_.rows->index_of_row(row)); });
    connect(model_, &ChatListModel::status_changed, this, [this] { _show_status(view_.status, model_->status()); });
    connect(model_, &ChatListModel::loading_changed, this,
            [this](bool loading) { view_.refresh->setEnabled(!loading); });
    connect(model_, &ChatListModel::peers_changed, this, &ChatList::_show_peers);
    connect(model_, &ChatListModel::chat_selected, this, &ChatList::chat_selected);

    // select wants an index into the model's rows, while a tap gives the position among the
    // painted ones, so the position is converted first. The peers layer has no search: there the
    // position goes to open_peer as it is.
    connect(view_.rows, &PaintedRows::row_tapped, this,
            [this](int index) { model_->select(view_.rows->model_row(index)); });
    connect(view_.peers.rows, &PaintedRows::row_tapped, this, [this](int index) { model_->open_peer(index); });
    connect(view_.search, &QLineEdit::textChanged, model_, &ChatListModel::set_filter);
    connect(view_.refresh, &QPushButton::clicked, this, &ChatList::_start_reload);
    connect(view_.retry, &QPushButton::clicked, this, &ChatList::_start_reload);
    connect(view_.new_chat, &QPushButton::clicked, model_, [this] { model_->open_peers(); });
    connect(view_.peers.close, &QPushButton::clicked, model_, &ChatListModel::close_peers);
    connect(view_.login, &QPushButton::clicked, this, &ChatList::open_login_requested);

    if (chat) {
        connect(chat, &ChatClient::message_received, model_, &ChatListModel::on_message_received);
        connect(chat, &ChatClient::chat_error, model_, &ChatListModel::on_chat_error);
        connect(chat, &ChatClient::presence_changed, model_, &ChatListModel::on_presence_changed);
    }
    _show_state();
    // The first reload once the host has put the list in place.
    QTimer::singleShot(0, this, [this] { model_->refresh(); });
}

ChatList::~ChatList() = default;

// The lambda keeps a plain pointer to the session, so the services have to outlive the list. It
// asks the session anew at each call, so signing out takes effect at the next reload without a new
// list.
ChatList *ChatList::make(AppServices &services, QWidget *parent)
{
    Session *session = &services.session();
    ChatListContext context{ApiRoute(&services.api()), services.clock(), [session] {
                                return session->is_logged_in() && !session->is_guest() && session->can_chat();
                            }};
    return new ChatList(std::move(context), &services.chat(), parent);
}

QCoro::Task<> ChatList::refresh()
{
    QPointer<ChatList> self(this);
    co_await model_->refresh();
    // The list may be destroyed while the reload waits; members may be used only past this check.
    if (!self)
        co_return;
}

void ChatList::_start_reload()
{
    UIKit::spin(view_.refresh);
    model_->refresh();
}

void ChatList::set_embedded(bool value)
{
    embedded_ = value;
    view_.title->setVisible(!value);
}

void ChatList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time it comes on screen; a reload still waiting drops this one.
    model_->refresh();
}

// Accepting the event keeps it from the parent widgets, so a back key pressed over the open peers
// layer closes that layer and nothing behind it. With the layer closed the key goes on to the base
// class.
void ChatList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        _start_reload();
        return;
    }
    if (view_.peers.layer->isVisible() && UIKit::is_back_key(event)) {
        event->accept();
        model_->close_peers();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatList::_show_state()
{
    using State = ChatListModel::State;
    const State state = model_->state();
    const bool guest = state == State::Guest;
    view_.guest->setVisible(guest);
    view_.new_chat->setVisible(!guest);
    view_.placeholders->setVisible(state == State::Loading);
    view_.error->setVisible(state == State::Error);
    view_.empty->setVisible(state == State::Empty);
    view_.rows->setVisible(state == State::List);
    // Reset in every state, since an error or a guest session empties the model's rows as well.
    view_.rows->reset_rows();
    view_.refresh->setEnabled(!model_->loading());
    _show_status(view_.status, model_->status());
}

void ChatList::_show_status(const ChatListView::StatusLine &line, const ChatListModel::Status &status)
{
    // A busy status without text still shows the row, for the spinner alone.
    line.row->setVisible(!status.text.isEmpty() || status.busy);
    line.spinner->setVisible(status.busy);
    line.text->setText(status.text);
    const QColor color = status.tone == ChatListModel::Tone::Danger ? UIKit::DANGER
        : status.tone == ChatListModel::Tone::Muted                 ? UIKit::MUTED
                                                                    : UIKit::TEXT;
    UIKit::set_text_color(line.text, color);
}

void ChatList::_show_peers()
{
    using Peers = ChatListModel::PeersState;
    const Peers state = model_->peers_state();
    ChatListView::Peers &peers = view_.peers;
    if (state == Peers::Hidden) {
        // The keys come back to the list rather than to whatever control lies next.
        const bool had_focus = peers.layer->isAncestorOf(QApplication::focusWidget());
        // The focus is looked at before this call, because hiding a widget takes the focus away
        // from its children.
        peers.layer->hide();
        if (had_focus)
            setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!peers.layer->isVisible()) {
        peers.layer->show();
        peers.layer->raise();
        // The layer covers the list: the keys go into it, not to the controls underneath.
        peers.close->setFocus(Qt::OtherFocusReason);
    }
    peers.placeholders->setVisible(state == Peers::Loading);
    peers.empty->setVisible(state == Peers::Empty);
    peers.rows->setVisible(state == Peers::List);
    // peers_changed also comes for a mere status change, such as the one shown while a chat is
    // being opened, and the same rows then need no reset. A fresh load that again brings 12 peers
    // is still noticed: open_peers empties the list first, so the rows go from 12 to 0 and then
    // from 0 to 12.
    if (state == Peers::List && peers.rows->row_count() != model_->peers().size())
        peers.rows->reset_rows();
    else if (state != Peers::List && peers.rows->row_count() > 0)
        peers.rows->reset_rows();
    _show_status(peers.status, model_->peers_status());
}
