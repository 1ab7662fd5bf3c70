/*
 * The constructor builds the whole section and decides once, from can_chat, what stands under the
 * header: the guest card, the chat list, or a notice that the list could not be made. The button
 * and open_list() both go through refresh(), while a pull runs _pull_refresh(), which also waits
 * for the list and then ends the pull. Apart from the constructor, methods that use list_ check it
 * first, since it stays null for guests and when no list was made. Chosen chats and login requests
 * leave as signals.
 */
#include "chat/chat_tab.h"

#include "chat/chat_list.h"
#include "chat/chat_list_rules.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "ui/glow_background.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

const QString GUEST_HINT = QStringLiteral("Чат доступен после входа в аккаунт");

// Hands the label back so that it can wrap a UIKit call in place.
QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

} // namespace

ChatTab::ChatTab(ChatTabContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("ChatTab"));
    UIKit::apply_theme(this);
    // Not kept in a member: the parent given here owns it and deletes it with the section.
    new GlowBackground(this);
    auto *column = new QVBoxLayout(this);
    const int margin = UIKit::px(12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(margin);

    KitPanel *header = UIKit::card();
    header->setObjectName(QStringLiteral("ChatTabHeader"));
    QLabel *title = wrapped(UIKit::title(QStringLiteral("Чат")));
    title->setObjectName(QStringLiteral("ChatTabTitle"));
    header->column()->addWidget(title);
    // Without a role callback the role is empty, and the subtitle becomes the guest hint.
    subtitle_ = wrapped(UIKit::muted(subtitle_for(context_.role ? context_.role() : QString()), 13));
    subtitle_->setObjectName(QStringLiteral("ChatTabSubtitle"));
    header->column()->addWidget(subtitle_);
    // Under the texts, not beside them: at the larger scales they need the whole width.
    refresh_ = UIKit::button(QStringLiteral("Обновить"));
    refresh_->setObjectName(QStringLiteral("ChatTabRefresh"));
    header->column()->addWidget(refresh_, 0, Qt::AlignLeft);
    column->addWidget(header);
    UIKit::animate_in(header);

    KitPanel *guest = UIKit::card();
    guest->setObjectName(QStringLiteral("ChatTabGuest"));
    guest->column()->setSpacing(UIKit::px(12));
    guest->column()->addWidget(
        UIKit::empty_state(QStringLiteral("i"), QStringLiteral("Требуется вход"), GUEST_HINT, UIKit::WARNING));
    KitButton *login = UIKit::button(QStringLiteral("Войти"), true);
    login->setObjectName(QStringLiteral("ChatTabLogin"));
    guest->column()->addWidget(login);
    // Built for everyone but kept hidden until the end of the constructor, where can_chat decides.
    guest->hide();
    guest_ = guest;
    column->addWidget(guest);
    connect(login, &QPushButton::clicked, this, &ChatTab::open_login_requested);

    const bool can_chat = context_.can_chat && context_.can_chat();
    // Only a user who may chat gets a list: a guest's section asks the server nothing.
    if (can_chat)
        list_ = context_.make_list ? context_.make_list() : nullptr;
    // The user may chat, but make_list is empty or gave null. The notice takes the list's place,
    // and the stretch keeps the cards at the top.
    if (can_chat && !list_) {
        KitPanel *missing = UIKit::card();
        missing->setObjectName(QStringLiteral("ChatTabMissing"));
        missing->column()->addWidget(UIKit::empty_state(QStringLiteral("!"), QStringLiteral("Модуль чата недоступен"),
                                                        QStringLiteral("Сцена chat_list не найдена в этой сборке"),
                                                        UIKit::DANGER));
        column->addWidget(missing);
        column->addStretch(1);
    } else if (list_) {
        list_->setObjectName(ChatList::NODE_NAME);
        list_->set_embedded(true);
        connect(list_, &ChatList::chat_selected, this, &ChatTab::_on_chat_selected);
        connect(list_, &ChatList::open_login_requested, this, &ChatTab::open_login_requested);
        // Adding it to the layout makes the list a child of this widget, and the stretch of 1
        // gives it the height the header leaves.
        column->addWidget(list_, 1);
        // The callback is kept outside this object, so it holds a guarded pointer in place of a
        // bare this.
        QPointer<ChatTab> self(this);
        UIKit::attach_pull_to_refresh(list_->rows_scroll(), list_->rows_content(), [self] {
            if (self)
                self->_pull_refresh();
        });
    } else {
        column->addStretch(1);
    }

    guest_->setVisible(!can_chat);
    // With no list there is nothing to reload, so the button is disabled for guests and beside the
    // notice.
    refresh_->setEnabled(can_chat && list_);
    connect(refresh_, &QPushButton::clicked, this, [this] {
        UIKit::spin(refresh_);
        refresh();
    });
}

void ChatTab::register_screen(ScreenRegistry &registry)
{
    // The callbacks in the context capture plain pointers to the services and the session, so both
    // must outlive the tab. The new widget has no parent yet: whoever calls the factory takes it
    // over.
    registry.add(Config::scene_for_tab(QStringLiteral("chat")), [](ScreenContext &screen) -> QWidget * {
        AppServices *services = &screen.services;
        Session *session = &services->session();
        ChatTabContext context{
            [session] { return session->is_logged_in() && !session->is_guest() && session->can_chat(); },
            [session] { return session->role(); }, [services] { return ChatList::make(*services); }};
        return new ChatTab(std::move(context));
    });
}

// The comparison is exact, case included. An empty or unknown role gets the guest hint.
QString ChatTab::subtitle_for(const QString &role)
{
    if (role == QLatin1String("student"))
        return QStringLiteral("Переписка с вашими преподавателями");
    if (role == QLatin1String("teacher"))
        return QStringLiteral("Диалоги с учениками и коллегами");
    if (role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        return QStringLiteral("Диалоги учителей, учеников и администрации");
    return GUEST_HINT;
}

// The list's task is not awaited, so this returns before the reload has ended.
void ChatTab::refresh()
{
    if (list_)
        list_->refresh();
}

void ChatTab::open_list()
{
    refresh();
}

void ChatTab::set_api_hook(ApiHook hook)
{
    // Without a list the hook is dropped, not stored for later.
    if (list_)
        list_->set_api_hook(std::move(hook));
}

void ChatTab::_on_chat_selected(const QString &chat_id)
{
    // The id is normalised first, and one that comes out empty opens nothing.
    const QString id = ChatListRules::id_of(QJsonValue(chat_id));
    if (!id.isEmpty())
        emit chat_open_requested(id);
}

QCoro::Task<> ChatTab::_pull_refresh()
{
    QPointer<ChatTab> self(this);
    PullToRefresh *pull = list_ ? UIKit::pull_refresh_of(list_->rows_scroll()) : nullptr;
    // Read before the wait and handed to finish() afterwards, so the end reported is that of the
    // pull that started this load, not of a later one.
    const int count = pull ? pull->refresh_count() : 0;
    if (list_)
        co_await list_->refresh();
    // Both the section and its list are checked again, because either may have changed during the
    // wait.
    if (!self || !self->list_)
        co_return;
    // Looked up afresh, since the pointer taken before the wait may no longer be valid.
    if (PullToRefresh *after = UIKit::pull_refresh_of(self->list_->rows_scroll()))
        after->finish(count);
}
