#include "chat/chat_window.h"

#include "app/screen_registry.h"
#include "chat/chat_list.h"
#include "chat/chat_action_sheet.h"
#include "chat/chat_delete_rules.h"
#include "chat/chat_window_deleting.h"
#include "chat/chat_window_live.h"
#include "chat/chat_search_layer.h"
#include "chat/chat_search_model.h"
#include "chat/chat_photo_view.h"
#include "chat/chat_photos.h"
#include "chat/conversation_rules.h"
#include "chat/message_list_view.h"
#include "main/main_shell.h"
#include "platform/system_services.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

using Layer = ChatWindowModel::Layer;
using Mode = ChatWindowModel::Mode;
using ListState = ChatWindowModel::ListState;

namespace {
const QString kLinkFailed = QStringLiteral("Не удалось открыть ссылку");
const QString kListUnavailable = QStringLiteral("Модуль списка чатов недоступен.");
} // namespace

ChatWindow::ChatWindow(ChatWindowContext context, SystemServices *system, ListFactory make_list, QWidget *parent)
    : QWidget(parent),
      model_(context),
      system_(system),
      toasts_(context.toasts),
      make_list_(std::move(make_list)),
      context_(context)
{
    setObjectName(QStringLiteral("ChatWindow"));
    UIKit::apply_theme(this);
    connect(&model_, &ChatWindowModel::changed, this, &ChatWindow::_sync);
    connect(&model_, &ChatWindowModel::list_state_changed, this, &ChatWindow::_sync_area);
    connect(&model_, &ChatWindowModel::closed, this, [this] {
        hide();
        emit closed();
    });
    // The message search, over the conversation's messages and the window's own road.
    search_ = new ChatSearchModel(model_, ChatSearchContext{context.clock, context.toasts}, this);
    // The shell keeps the display's unsafe edges clear of the layers the window holds when it
    // is made (it is made on first need): they are there from the start.
    _ensure_built();
    _build_photos(context);
}

ChatWindow::~ChatWindow() = default;

void ChatWindow::register_screen(ScreenRegistry &registry)
{
    registry.add(MainShell::CHAT_WINDOW_LAYOUT, [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        Session *session = &services.session();
        ChatWindowContext context;
        context.api = &services.api();
        context.clock = &services.clock();
        context.toasts = &screen.toasts;
        context.chat = &services.chat();
        context.user = [session] { return session->user(); };
        context.can_chat = [session] { return session->is_logged_in() && !session->is_guest() && session->can_chat(); };
        context.hidden = &services.chat_hidden();
        Config *config = &services.config();
        context.api_base_url = [config] { return config->api_base_url(); };
        return new ChatWindow(std::move(context), &services.system(), [&services] { return ChatList::make(services); });
    });
}

void ChatWindow::_ensure_built()
{
    if (built_)
        return;
    built_ = true;
    backdrop_ = ChatWindowView::backdrop(this);
    list_ = ChatWindowView::list_layer(this);
    conversation_ = ChatWindowView::conversation_layer(this, model_.conversation());
    list_.layer->hide();
    conversation_.layer->hide();

    chat_list_ = make_list_ ? make_list_() : nullptr;
    if (chat_list_) {
        chat_list_->set_embedded(true);
        UIKit::box_layout(list_.body)->addWidget(chat_list_, 1);
        connect(chat_list_, &ChatList::chat_selected, this,
                [this](const QString &chat_id) { model_.pick_from_list(chat_id); });
        connect(chat_list_, &ChatList::open_login_requested, this, &ChatWindow::open_login_requested);
        connect(&model_, &ChatWindowModel::list_reload_requested, chat_list_, [this] { chat_list_->refresh(); });
    } else {
        QLabel *unavailable = UIKit::muted(kListUnavailable, 14);
        unavailable->setWordWrap(true);
        unavailable->setAlignment(Qt::AlignCenter);
        UIKit::box_layout(list_.body)->addWidget(unavailable, 1);
    }

    connect(list_.close, &QPushButton::clicked, this, &ChatWindow::close);
    connect(conversation_.back, &QPushButton::clicked, &model_, &ChatWindowModel::back);
    connect(conversation_.reload, &QPushButton::clicked, this, [this] { model_.reload(); });
    connect(conversation_.guest_login, &QPushButton::clicked, this, &ChatWindow::open_login_requested);

    MessageListView *list = conversation_.list;
    Conversation &conversation = model_.conversation();
    connect(&conversation, &Conversation::reset, list, [this, list] {
        list->render();
        _sync_area();
    });
    connect(&conversation, &Conversation::appended, list, &MessageListView::append);
    connect(&conversation, &Conversation::row_changed, list, &MessageListView::refresh_row);
    connect(&conversation, &Conversation::mark_changed, list, &MessageListView::update_mark);
    connect(&model_, &ChatWindowModel::prepend_started, list, &MessageListView::note_anchor);
    connect(&model_, &ChatWindowModel::prepend_merged, list, &MessageListView::restore_anchor);
    connect(&model_, &ChatWindowModel::scroll_to_bottom_requested, list, &MessageListView::scroll_to_bottom);
    connect(list, &MessageListView::load_older_requested, this, [this] { model_.load_older(); });
    connect(list, &MessageListView::link_activated, this, &ChatWindow::_on_link);

    // Deleting, selection and the history viewer.
    deletes_ = new ChatWindowDeleting(model_, this, conversation_);

    // Sending and live events, the action sheet over everything so far, the reply bar.
    live_ = new ChatWindowLive(this, model_, context_, system_, conversation_);
    // The search layer, above the conversation.
    search_layer_ = ChatSearchLayer::attach(this, *search_, list);
    // The menu's entries that other parts of the window carry out.
    connect(live_, &ChatWindowLive::action_requested, this,
            [this](const QString &action_id, const QString &, ChatMenuRules::Scope) {
                if (action_id == QLatin1String("search"))
                    search_->open();
            });

    // The menus' delete, selection and history entries, and their confirmations in the sheet.
    deletes_->attach_sheet(live_->sheet());
    connect(live_, &ChatWindowLive::action_requested, deletes_, &ChatWindowDeleting::on_menu_action);
    connect(deletes_, &ChatWindowDeleting::message_menu_requested, live_, [this](const QString &id, bool from_history) {
        if (from_history)
            deletes_->open_history_message_menu(id);
        else
            live_->open_message_menu(id);
    });
    connect(deletes_, &ChatWindowDeleting::bulk_delete_confirm_requested, live_, [this] {
        if (ChatActionSheet *sheet = live_->sheet())
            sheet->open(QStringLiteral("confirm_bulk_delete"),
                        ChatDeleteRules::bulk_title(int(deletes_->deleting().selected().size())),
                        ChatDeleteRules::BULK_SUBTITLE,
                        {{QStringLiteral("bulk_delete_confirm"), ChatDeleteRules::BULK_CAPTION, true},
                         {QStringLiteral("cancel"), ChatDeleteRules::CANCEL_CAPTION}});
    });
    _sync();
    _sync_area();
}

const ChatWindowView::ConversationLayer &ChatWindow::conversation_view()
{
    _ensure_built();
    return conversation_;
}

ChatList *ChatWindow::chat_list() const
{
    return chat_list_;
}

ChatWindowDeleting &ChatWindow::deletes()
{
    _ensure_built();
    return *deletes_;
}

const ChatWindowView::ListLayer &ChatWindow::list_view()
{
    _ensure_built();
    return list_;
}

// --- the ways in ---------------------------------------------------------------------------

void ChatWindow::open_list()
{
    _ensure_built();
    show();
    model_.open_list();
}

void ChatWindow::open_with_peer(const QJsonObject &peer)
{
    _ensure_built();
    show();
    model_.open_with_peer(peer);
}

void ChatWindow::open_chat(const QString &chat_id)
{
    _ensure_built();
    // A blank id leaves the window as it was, shown or not.
    if (!chat_id.trimmed().isEmpty())
        show();
    model_.open_chat(chat_id);
}

void ChatWindow::close()
{
    _ensure_built();
    model_.close();
}

void ChatWindow::set_api_hook(ApiHook hook)
{
    photos_->set_api_hook(hook);
    model_.set_api_hook(std::move(hook));
}

// --- what shows ----------------------------------------------------------------------------

void ChatWindow::_sync()
{
    if (!built_)
        return;
    const Layer layer = model_.layer();
    if (layer != Layer::None) {
        list_.layer->setVisible(layer == Layer::List);
        conversation_.layer->setVisible(layer == Layer::Conversation);
    }
    const Mode mode = model_.mode();
    const bool signed_in = mode == Mode::SignedIn;
    conversation_.title->set_full_text(model_.title());
    conversation_.guest_panel->setVisible(mode == Mode::Guest);
    conversation_.input_row->setVisible(signed_in);
    conversation_.reload->setVisible(signed_in);
    conversation_.menu->setVisible(signed_in);
    if (!signed_in)
        conversation_.presence_row->hide();
    const QString status = model_.status();
    conversation_.status->setText(status);
    conversation_.status->setVisible(!status.isEmpty());
    UIKit::set_text_color(conversation_.status, mode == Mode::Vanished ? UIKit::WARNING : UIKit::MUTED);
    const ChatWindowModel::Hint &hint = model_.hint();
    conversation_.hint->setText(hint.text);
    UIKit::set_text_color(conversation_.hint, hint.error ? UIKit::DANGER : UIKit::MUTED);
    conversation_.hint_spinner->setVisible(hint.loading);
    conversation_.hint_row->setVisible(!hint.text.isEmpty());
    if (mode != Mode::SignedIn)
        conversation_.typing->hide();
}

void ChatWindow::_sync_area()
{
    if (!built_)
        return;
    QStackedWidget *area = conversation_.area;
    const Conversation &conversation = model_.conversation();
    switch (model_.list_state()) {
    case ListState::Skeleton:
        area->setCurrentWidget(conversation_.skeleton);
        return;
    case ListState::Blank:
        conversation_.list->clear();
        area->setCurrentWidget(conversation_.blank);
        return;
    case ListState::Guest:
        conversation_.list->clear();
        ChatWindowView::show_notice(
            conversation_.notice, QStringLiteral("i"), QStringLiteral("Чтобы пользоваться чатом, войдите"),
            QStringLiteral("Чат доступен ученикам и учителям после входа в аккаунт"), UIKit::WARNING);
        area->setCurrentWidget(conversation_.notice);
        return;
    case ListState::Gone: {
        conversation_.list->clear();
        QWidget *buttons =
            ChatWindowView::show_notice(conversation_.notice, QStringLiteral("!"), ChatWindowModel::CHAT_GONE_TITLE,
                                        ChatWindowModel::CHAT_GONE_HINT, UIKit::WARNING);
        KitButton *to_list = UIKit::button(QStringLiteral("К списку чатов"));
        to_list->setObjectName(QStringLiteral("ChatGoneToList"));
        connect(to_list, &QPushButton::clicked, this, &ChatWindow::open_list);
        UIKit::box_layout(buttons)->addWidget(to_list);
        if (model_.can_recreate()) {
            KitButton *again = UIKit::button(QStringLiteral("Создать заново"), true);
            again->setObjectName(QStringLiteral("ChatGoneRecreate"));
            connect(again, &QPushButton::clicked, this, [this] { model_.recreate(); });
            UIKit::box_layout(buttons)->addWidget(again);
        }
        area->setCurrentWidget(conversation_.notice);
        return;
    }
    case ListState::Rows:
        break;
    }
    if (conversation.is_empty() && !conversation.has_more()) {
        conversation_.list->clear();
        ChatWindowView::show_notice(conversation_.notice, QStringLiteral("○"), QStringLiteral("Сообщений пока нет"),
                                    QStringLiteral("Напишите первым — собеседник увидит сообщение"), UIKit::MUTED);
        area->setCurrentWidget(conversation_.notice);
        return;
    }
    if (conversation_.list->row_count() != conversation.size())
        conversation_.list->render();
    area->setCurrentWidget(conversation_.list);
}

void ChatWindow::_on_link(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (!ConversationRules::may_open_link(trimmed))
        return;
    if (system_ && system_->open_url(QUrl(trimmed)))
        return;
    if (toasts_)
        toasts_->show(ToastKind::Error, kLinkFailed);
}

// --- events --------------------------------------------------------------------------------

void ChatWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _ensure_built();
    // After the call that showed the window: the shell shows it and then says what to open.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            model_.window_shown();
            if (live_)
                live_->window_shown();
        }
    });
}

void ChatWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    model_.window_hidden();
    if (live_)
        live_->window_hidden();
}

void ChatWindow::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        if (model_.layer() == Layer::Conversation)
            model_.back();
        else
            close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Nothing behind the window takes a press or a turn of the wheel.
void ChatWindow::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ChatWindow::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

// --- photos --------------------------------------------------------------------------------

void ChatWindow::_build_photos(const ChatWindowContext &context)
{
    ChatPhotoContext photo;
    photo.api = context.api;
    photo.chat = context.chat;
    photo.clock = context.clock;
    photo.toasts = context.toasts;
    photo.user = context.user;
    photo.can_chat = context.can_chat;
    photos_ = std::make_unique<ChatPhotos>(model_, std::move(photo));
    thumbs_ = std::make_unique<PhotoThumbs>();
    ChatPictureCache &pictures = photos_->pictures();
    MessageListView *list = conversation_.list;
    list->set_photo_source([this, &pictures](const QString &image_url, QSize size) {
        const PhotoImage picture = pictures.picture_for(image_url);
        return MessageRowLook::Photo{thumbs_->thumb(image_url, picture.image(), size), pictures.has_failed(image_url)};
    });
    connect(&pictures, &ChatPictureCache::picture_ready, this, [this, list, &pictures](const QString &image_url) {
        thumbs_->forget(image_url);
        list->refresh_photos();
        if (photo_view_)
            photo_view_->picture_arrived(image_url, pictures.cached(image_url).image());
    });
    connect(&pictures, &ChatPictureCache::download_failed, list, &MessageListView::refresh_photos);
    // Rows built anew try a failed download once more.
    connect(&model_.conversation(), &Conversation::reset, &pictures, &ChatPictureCache::forget_failures);
    connect(list, &MessageListView::photo_pressed, this, &ChatWindow::_on_photo_pressed);
    connect(conversation_.attach, &QPushButton::clicked, this, &ChatWindow::_on_attach_pressed);
    connect(photos_.get(), &ChatPhotos::uploading_changed, conversation_.attach,
            [this](bool uploading) { conversation_.attach->setEnabled(!uploading); });
    connect(&model_, &ChatWindowModel::closed, this, &ChatWindow::_close_photo);
    if (system_) {
        connect(system_, &SystemServices::file_picked, this, [this](const QString &path) {
            if (!picking_)
                return;
            picking_ = false;
            _on_photo_selected(path);
        });
    }
}

void ChatWindow::_on_attach_pressed()
{
    if (!photos_->may_attach() || !system_)
        return;
    if (system_->is_android()) {
        const QStringList granted = system_->granted_permissions();
        if (!granted.contains(QStringLiteral("android.permission.READ_MEDIA_IMAGES")) &&
            !granted.contains(QStringLiteral("android.permission.READ_EXTERNAL_STORAGE")))
            system_->request_runtime_permissions();
    }
    picking_ = system_->pick_file(ChatPhotos::PICKER_TITLE, ChatPhotos::PHOTO_PATTERNS, ChatPhotos::PHOTO_FILTER_LABEL);
}

void ChatWindow::_on_photo_selected(const QString &path)
{
    if (path.trimmed().isEmpty())
        return;
    photos_->upload_photo(path);
}

void ChatWindow::_on_photo_pressed(const QString &image_url)
{
    ChatPictureCache &pictures = photos_->pictures();
    if (pictures.has_failed(image_url)) {
        pictures.retry(image_url);
        conversation_.list->refresh_photos();
        return;
    }
    _open_photo_full(image_url);
}

void ChatWindow::_open_photo_full(const QString &image_url)
{
    if (!photo_view_)
        photo_view_ = new ChatPhotoViewer(this);
    photo_view_->open(image_url, photos_->pictures().picture_for(image_url).image());
}

void ChatWindow::_close_photo()
{
    if (photo_view_)
        photo_view_->close_photo();
}
