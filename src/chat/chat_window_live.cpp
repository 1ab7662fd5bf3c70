/*
 * Joins a conversation's widgets to a message sender, a tracker of typing and presence, and the
 * window model. Input goes from the row to the sender, while changes come back as signals on which
 * the sync methods read the current state again. The message menu, the chat menu and the quick
 * replies share one action sheet, so a choice from any of them arrives in a single handler
 * together with the sheet's mode. That handler carries out replying, copying, reloading and
 * template insertion, and emits the remaining choices for other parts of the window.
 */
#include "chat/chat_window_live.h"

#include "chat/chat_delete_rules.h"
#include "chat/chat_reply_bar.h"
#include "chat/conversation_rules.h"
#include "chat/message_list_view.h"
#include "platform/clock.h"
#include "platform/system_services.h"
#include "services/chat_api.h"
#include "services/toast_sink.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>

using ChatMenuRules::Effect;
using ChatRecords::trimmed_text_of;

// The sheet is a child of the window from the start. The reply bar is created without a parent and
// gets one when it is inserted into the layout that holds the input row.
ChatWindowLive::ChatWindowLive(QWidget *window, ChatWindowModel &model, ChatWindowContext context,
                               SystemServices *system, const ChatWindowView::ConversationLayer &view)
    : QObject(window),
      model_(model),
      context_(context),
      system_(system),
      view_(view),
      sender_(model, context),
      live_(model, context),
      sheet_(new ChatActionSheet(window)),
      reply_bar_(new ChatReplyBar)
{
    // The reply bar sits right above the input row.
    if (auto *column = qobject_cast<QBoxLayout *>(view_.input_row->parentWidget()->layout()))
        column->insertWidget(column->indexOf(view_.input_row), reply_bar_);

    connect(view_.send, &QPushButton::clicked, this, &ChatWindowLive::send);
    connect(view_.field, &QLineEdit::returnPressed, this, &ChatWindowLive::send);
    // Only the user's own edits: a template put in by the app announces nothing.
    connect(view_.field, &QLineEdit::textEdited, &sender_, &ChatSender::on_input_changed);
    // The field is emptied only when the sender reports that it took the text, so a message it
    // turns down stays there for the user to edit.
    connect(&sender_, &ChatSender::text_taken, view_.field, &QLineEdit::clear);
    connect(&sender_, &ChatSender::scroll_to_bottom_requested, view_.list, &MessageListView::scroll_to_bottom);
    // An empty object stands for "no reply", so this one connection covers both the start and the
    // end of a reply.
    connect(&sender_, &ChatSender::reply_changed, this,
            [this] { reply_bar_->show_quote(sender_.replying() ? sender_.reply_quote() : QJsonObject(), _my_id()); });
    connect(reply_bar_, &ChatReplyBar::cancel_requested, &sender_, &ChatSender::clear_reply);
    connect(&live_, &ChatLiveEvents::typing_changed, this, &ChatWindowLive::_sync_typing);
    connect(&live_, &ChatLiveEvents::presence_changed, this, &ChatWindowLive::_sync_presence);
    // The presence line also depends on the model's mode, so a model change has to redraw it even
    // when the peer's presence stayed the same.
    connect(&model_, &ChatWindowModel::changed, this, &ChatWindowLive::_sync_presence);
    connect(view_.templates, &QPushButton::clicked, this, &ChatWindowLive::open_templates);
    connect(view_.menu, &QPushButton::clicked, this, &ChatWindowLive::open_chat_menu);
    connect(view_.list, &MessageListView::message_menu_requested, this, &ChatWindowLive::open_message_menu);
    connect(sheet_, &ChatActionSheet::action_chosen, this, &ChatWindowLive::_on_action);
    // An open sheet may hold the id of a message from the conversation being reset, so it must not
    // outlive that reset.
    connect(&model_, &ChatWindowModel::message_state_reset, sheet_, &ChatActionSheet::close_sheet);
}

// Asked from the context on each call and not stored, so a change of user is seen the next time.
// Without a user callback the id is empty.
QString ChatWindowLive::_my_id() const
{
    return context_.user ? trimmed_text_of(context_.user().value(QStringLiteral("id"))) : QString();
}

QString ChatWindowLive::_role() const
{
    return context_.user ? trimmed_text_of(context_.user().value(QStringLiteral("role"))) : QString();
}

QString ChatWindowLive::_teacher_kind() const
{
    return context_.user ? trimmed_text_of(context_.user().value(QStringLiteral("teacherKind"))) : QString();
}

void ChatWindowLive::_toast(const QString &text, bool is_error)
{
    if (!text.isEmpty() && context_.toasts)
        context_.toasts->show(is_error ? ToastKind::Error : ToastKind::Info, text);
}

void ChatWindowLive::send()
{
    // The raw field text is passed on and the field is not cleared here; that waits for
    // text_taken.
    sender_.send_text(view_.field->text());
}

void ChatWindowLive::window_shown()
{
    sender_.set_window_visible(true);
}

void ChatWindowLive::window_hidden()
{
    sender_.set_window_visible(false);
    live_.window_hidden();
}

void ChatWindowLive::_sync_typing()
{
    const QString text = live_.typing_text();
    view_.typing->setText(text);
    // Outside the signed-in mode the line stays hidden even if typing text is present.
    view_.typing->setVisible(!text.isEmpty() && model_.mode() == ChatWindowModel::Mode::SignedIn);
}

void ChatWindowLive::_sync_presence()
{
    // The text is left empty for guests and vanished chats, and the empty text then hides the
    // whole row, dot included, at the end.
    const QString text = model_.mode() == ChatWindowModel::Mode::SignedIn ? live_.presence_text() : QString();
    view_.presence->setText(text);
    UIKit::set_text_color(view_.presence, live_.peer_online() ? UIKit::ACCENT_INFO : UIKit::MUTED);
    if (auto *dot = view_.presence_row->findChild<KitPanel *>()) {
        const bool online = live_.peer_online();
        // The recipe captures the flag by value, so it does not depend on this call's locals. A
        // new recipe is therefore set at each sync to change the dot's colour.
        dot->set_style_recipe([online] {
            auto style = std::make_shared<StyleBox>();
            style->fill = online ? UIKit::ACCENT_INFO : UIKit::BORDER;
            style->set_radius(4);
            return StyleRef(style);
        });
    }
    view_.presence_row->setVisible(!text.isEmpty());
}

// --- the sheets ----------------------------------------------------------------------------

void ChatWindowLive::open_message_menu(const QString &message_id)
{
    const Conversation &conversation = model_.conversation();
    // The index is negative when the message is not in the loaded conversation, for example after
    // a reset; no menu opens then.
    const int at = conversation.index_of(message_id);
    if (message_id.isEmpty() || model_.chat_id().isEmpty() || at < 0)
        return;
    const QJsonObject &message = conversation.messages().at(at);
    if (ConversationRules::is_deleted(message))
        return;
    // Judged by the clock at the moment the menu opens; a menu left open keeps the entries it was
    // given.
    const bool for_all =
        ChatDeleteRules::can_delete_for_all(message, _my_id(), _role(), context_.clock->unix_seconds());
    // The message id goes along with the sheet and comes back in _on_action, which is how the
    // choice finds its message.
    sheet_->open(QStringLiteral("menu"), ChatMenuRules::MESSAGE_TITLE, ChatMenuRules::message_preview(message),
                 ChatMenuRules::message_actions(message, ChatMenuRules::Scope::Chat, for_all), message_id);
}

void ChatWindowLive::open_chat_menu()
{
    if (model_.chat_id().isEmpty())
        return;
    sheet_->open(QStringLiteral("chat_menu"), ChatMenuRules::CHAT_TITLE, ChatMenuRules::CHAT_SUBTITLE,
                 ChatMenuRules::chat_actions());
}

void ChatWindowLive::open_templates()
{
    // Templates need somewhere to go: an open chat, the right to chat, and a chat that has not
    // vanished. A missing can_chat callback counts as no right.
    if (model_.chat_id().isEmpty() || !(context_.can_chat && context_.can_chat()) || model_.vanished())
        return;
    const QList<ChatTemplates::Entry> entries = ChatTemplates::for_role(_role(), _teacher_kind());
    if (entries.isEmpty()) {
        _toast(QStringLiteral("Для вашей роли быстрые ответы недоступны."), true);
        return;
    }
    QList<ChatMenuRules::SheetAction> actions;
    // The entry's id doubles as the action id, and insert_template looks the body up by it with
    // the same role and teacher kind.
    for (const ChatTemplates::Entry &entry : entries)
        actions.append({entry.id, entry.text});
    actions.append({QStringLiteral("cancel"), ChatMenuRules::CANCEL_TEXT});
    sheet_->open(QStringLiteral("templates"), ChatTemplates::title_for_role(_role()), ChatMenuRules::TEMPLATES_SUBTITLE,
                 actions);
}

void ChatWindowLive::insert_template(const QString &action_id)
{
    const QString body = ChatTemplates::body_for(_role(), action_id, _teacher_kind());
    // An id that has no body for the current role leaves the field untouched and shows no toast.
    if (body.isEmpty())
        return;
    view_.field->setText(ChatTemplates::inserted(view_.field->text(), body));
    // Puts the cursor after the inserted text without selecting it, so further typing adds to the
    // template and does not replace it.
    view_.field->end(false);
    view_.field->setFocus(Qt::OtherFocusReason);
    _toast(QStringLiteral("Шаблон вставлен в сообщение"));
}

void ChatWindowLive::copy_message(const QString &message_id)
{
    const Conversation &conversation = model_.conversation();
    // Looked up again because the message may have left the conversation while its menu was open.
    const int at = conversation.index_of(message_id);
    if (at < 0)
        return;
    const QString base = context_.api_base_url ? context_.api_base_url() : QString();
    const ChatMenuRules::Copy copy = ChatMenuRules::copy_of(conversation.messages().at(at), base);
    if (!copy.clipboard.isEmpty() && system_)
        system_->set_clipboard_text(copy.clipboard);
    // Shown whether or not the clipboard was written; the copy result brings its own text and
    // error flag.
    _toast(copy.toast, copy.error);
}

void ChatWindowLive::_on_action(const QString &mode, const QString &action_id, const QString &message_id,
                                ChatMenuRules::Scope scope)
{
    // The effect depends on the sheet's mode as well as the action id, so ids need to be distinct
    // only within one sheet.
    switch (ChatMenuRules::effect_of(mode, action_id)) {
    case Effect::Close:
        return;
    case Effect::InsertTemplate:
        insert_template(action_id);
        return;
    case Effect::Reload:
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        model_.reload();
        return;
    case Effect::Reply:
        if (sender_.begin_reply(message_id))
            view_.field->setFocus(Qt::OtherFocusReason);
        return;
    case Effect::Copy:
        copy_message(message_id);
        return;
    default:
        emit action_requested(action_id, message_id, scope);
        return;
    }
}
