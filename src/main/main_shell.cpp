#include "main/main_shell.h"

#include "main/content_area.h"
#include "main/launcher_tile.h"
#include "main/shell_contract.h"
#include "main/tab_keys.h"
#include "platform/app_lifecycle.h"
#include "services/api_client.h"
#include "services/config.h"
#include "services/session_links.h"
#include "services/toast_sink.h"
#include "settings/settings_store.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

const QString MainShell::EXIT_TAB_KEY = QStringLiteral("exit");
const QStringList MainShell::ACTION_TILES = {QStringLiteral("exit")};
const QString MainShell::CHAT_WINDOW_LAYOUT = QStringLiteral("scenes/chat/chat_window");
const QString MainShell::ONBOARDING_LAYOUT = QStringLiteral("scenes/onboarding/onboarding_overlay");
const QString MainShell::HELP_LAYOUT = QStringLiteral("scenes/help/help_screen");
const QString MainShell::LOGIN_LAYOUT = QStringLiteral("scenes/auth/login");

namespace {

const QString NO_SECTIONS = QStringLiteral("Нет доступных разделов");

// A colour rectangle behind everything that lets input through.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), UIKit::BG);
    }
};

QLabel *text_label(const QString &text, int size, const QColor &color, QWidget *parent)
{
    QLabel *label = UIKit::label(text);
    label->setParent(parent);
    label->setWordWrap(true);
    label->setFont(UIKit::font(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

KitPanel *card(const QString &name, QWidget *parent)
{
    KitPanel *box = UIKit::card();
    box->setParent(parent);
    box->setObjectName(name);
    return box;
}

QString role_caption(const QJsonObject &user)
{
    const QString role = user.value(QStringLiteral("role")).toString();
    QString caption;
    if (role == QLatin1String("student")) {
        caption = QStringLiteral("Ученик");
    } else if (role == QLatin1String("teacher")) {
        const QString kind = user.value(QStringLiteral("teacherKind")).toString();
        caption = kind == QLatin1String("theory")       ? QStringLiteral("Преподаватель теории")
                  : kind == QLatin1String("instructor") ? QStringLiteral("Инструктор")
                                                        : QStringLiteral("Преподаватель");
    } else if (role == QLatin1String("admin")) {
        caption = QStringLiteral("Администратор");
    } else if (role == QLatin1String("superadmin")) {
        caption = QStringLiteral("Суперадминистратор");
    } else {
        caption = QStringLiteral("Гость");
    }
    const QString school = user.value(QStringLiteral("schoolName")).toString().trimmed();
    return school.isEmpty() ? caption : QStringLiteral("%1 · %2").arg(caption, school);
}

} // namespace

MainShell::MainShell(ShellContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    Q_ASSERT(context_.session && context_.toasts);
    setObjectName(QStringLiteral("Main"));
    setFocusPolicy(Qt::StrongFocus);
    action_handlers_.insert(EXIT_TAB_KEY, [this] { _confirm_logout(); });
    _start();
}

MainShell::~MainShell()
{
    // The pages and layers are freed after this body; nothing they send on the way may reach
    // a shell that is no longer whole.
    for (QObject *descendant : findChildren<QObject *>())
        descendant->disconnect(this);
    _stop_health_monitor();
}

void MainShell::_start()
{
    // 1-2: the saved theme, and whether a PIN is set for the settings tile's hint.
    if (context_.settings) {
        UIKit::set_theme_mode(context_.settings->load_theme_mode());
        if (context_.refresh_haptics)
            context_.refresh_haptics();
        pin_set_ = context_.settings->pin_enabled();
    }
    // 3-5: the tree, header and greeting, pages and tiles (the launcher is shown at once).
    _build_tree();
    UIKit::watch_safe_area(this);
    _refresh_header();
    _build_tabs();

    // 6: sign-in changes and app events.
    ShellSession *session = context_.session;
    connect(session, &ShellSession::logged_out, this, &MainShell::_on_logged_out);
    connect(session, &ShellSession::login_changed, this, &MainShell::_on_login_changed);
    connect(session, &ShellSession::permissions_changed, this, &MainShell::_on_permissions_changed);
    if (context_.lifecycle)
        connect(context_.lifecycle, &AppLifecycle::resumed, this, &MainShell::on_app_resumed);

    // 9-10: an explicit redirect, then the tour.
    _apply_redirect();
    _show_onboarding_when_due();

    // 11: the chat socket and the notification inbox, for a signed-in user.
    if (session->is_logged_in()) {
        if (context_.chat)
            context_.chat->connect_ws();
        if (context_.fetch_inbox)
            context_.fetch_inbox();
    }
    // 12: unread counts.
    emit unread_refresh_wanted();

    // 13: the health monitor checks at once; the banner follows it.
    if (context_.api) {
        context_.api->start_health_monitor();
        connect(context_.api, &ApiClient::health_changed, this, [this] { _show_offline_state(); });
    }
    _show_offline_state();

    // 17: the maintenance window may already be open.
    emit maintenance_check_wanted();
}

void MainShell::_build_tree()
{
    UIKit::apply_theme(this, UIKit::theme());
    background_ = new Backdrop(this);
    background_->setObjectName(QStringLiteral("Background"));
    background_->setAttribute(Qt::WA_TransparentForMouseEvents);
    background_->setGeometry(rect());

    column_ = new QWidget(this);
    column_->setObjectName(QStringLiteral("ShellColumn"));
    column_->setGeometry(rect());
    auto *column = new QVBoxLayout(column_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    KitPanel *header = card(QStringLiteral("Header"), column_);
    header_ = header;
    auto *header_row = new QHBoxLayout;
    header_row->setSpacing(8);
    back_button_ = UIKit::icon_button(QStringLiteral("←"), QStringLiteral("Назад к разделам"));
    back_button_->setParent(header_);
    back_button_->setObjectName(QStringLiteral("BackButton"));
    back_button_->hide();
    connect(back_button_, &QAbstractButton::clicked, this, [this] { _show_launcher(); });
    header_row->addWidget(back_button_, 0, Qt::AlignVCenter);
    header_info_ = new QWidget(header_);
    header_info_->setObjectName(QStringLiteral("HeaderInfo"));
    auto *info = new QVBoxLayout(header_info_);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(2);
    header_name_ = text_label(QString(), 16, UIKit::TEXT, header_info_);
    header_name_->setObjectName(QStringLiteral("HeaderName"));
    header_caption_ = text_label(QString(), 13, UIKit::MUTED, header_info_);
    header_caption_->setObjectName(QStringLiteral("HeaderCaption"));
    info->addWidget(header_name_);
    info->addWidget(header_caption_);
    header_info_->hide();
    header_row->addWidget(header_info_, 1, Qt::AlignVCenter);
    header->column()->addLayout(header_row);
    column->addWidget(header_);

    KitPanel *banner = card(QStringLiteral("OfflineBanner"), column_);
    auto banner_style = std::make_shared<StyleBox>();
    banner_style->fill = UIKit::SURFACE_ALT;
    banner_style->border_color = UIKit::DANGER;
    banner_style->border_width = 1;
    banner_style->set_radius(12);
    banner_style->content_margin = QMargins(12, 8, 12, 8);
    banner->set_style(banner_style);
    offline_banner_ = banner;
    auto *banner_row = new QHBoxLayout;
    banner_row->setSpacing(8);
    banner_row->addWidget(
        text_label(QStringLiteral("Нет связи с сервером — показаны сохранённые данные"), 13, UIKit::DANGER, banner), 1);
    KitButton *details = UIKit::link_button(QStringLiteral("Настройки"));
    details->setParent(banner);
    details->setObjectName(QStringLiteral("OfflineDetailsButton"));
    details->setFocusPolicy(Qt::NoFocus);
    details->setMinimumHeight(48);
    connect(details, &QAbstractButton::clicked, this, [this] { _open_section(QStringLiteral("settings")); });
    banner_row->addWidget(details);
    banner->column()->addLayout(banner_row);
    offline_banner_->hide();
    column->addWidget(offline_banner_);

    content_ = new ContentArea(column_);
    column->addWidget(content_, 1);

    launcher_ = UIKit::scroll();
    launcher_->setObjectName(QStringLiteral("Launcher"));
    auto *launcher_column = new QWidget;
    launcher_column->setObjectName(QStringLiteral("LauncherColumn"));
    auto *lc = new QVBoxLayout(launcher_column);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(12);

    // The search row and its results card (filled by the search).
    auto *search_row = new QWidget(launcher_column);
    search_row->setObjectName(QStringLiteral("SearchRow"));
    auto *sr = new QHBoxLayout(search_row);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(8);
    KitLineEdit *search_field = UIKit::line_edit(QStringLiteral("Поиск: разделы, ученики, чаты, билеты"));
    search_field->setParent(search_row);
    search_field->setObjectName(QStringLiteral("SearchField"));
    search_field->setClearButtonEnabled(true);
    sr->addWidget(search_field, 1);
    lc->addWidget(search_row);
    KitPanel *results = card(QStringLiteral("SearchResults"), launcher_column);
    results->hide();
    lc->addWidget(results);

    auto *greeting = new QWidget(launcher_column);
    greeting->setObjectName(QStringLiteral("Greeting"));
    auto *gl = new QVBoxLayout(greeting);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(2);
    greeting_name_ = text_label(QString(), 22, UIKit::TEXT, greeting);
    greeting_name_->setObjectName(QStringLiteral("GreetingName"));
    greeting_caption_ = text_label(QString(), 13, UIKit::MUTED, greeting);
    greeting_caption_->setObjectName(QStringLiteral("GreetingCaption"));
    gl->addWidget(greeting_name_);
    gl->addWidget(greeting_caption_);
    lc->addWidget(greeting);

    tiles_box_ = new QWidget(launcher_column);
    tiles_box_->setObjectName(QStringLiteral("Tiles"));
    tiles_grid_ = new QGridLayout(tiles_box_);
    tiles_grid_->setContentsMargins(0, 0, 0, 0);
    tiles_grid_->setHorizontalSpacing(8);
    tiles_grid_->setVerticalSpacing(10);
    lc->addWidget(tiles_box_);

    KitPanel *notifications = card(QStringLiteral("NotificationsCard"), launcher_column);
    notifications->hide();
    lc->addWidget(notifications);
    KitPanel *update = card(QStringLiteral("UpdateCard"), launcher_column);
    update->hide();
    lc->addWidget(update);
    auto *banner_space = new QWidget(launcher_column);
    banner_space->setObjectName(QStringLiteral("BannerSpace"));
    banner_space->setAttribute(Qt::WA_TransparentForMouseEvents);
    lc->addWidget(banner_space);
    lc->addStretch(1);
    launcher_->setWidget(launcher_column);
    UIKit::attach_touch_scroll(launcher_);
    UIKit::attach_pull_to_refresh(launcher_, launcher_column, [this] { _on_pull_refresh(); });

    tabs_ = new QStackedWidget;
    tabs_->setObjectName(QStringLiteral("Tabs"));
    tabs_->hide();

    content_->add_layer(launcher_);
    content_->add_layer(tabs_);
    section_slide_ = new LayerSlide(*content_, *tabs_, this);
    launcher_slide_ = new LayerSlide(*content_, *launcher_, this);
    columns_ = launcher_columns();
}

void MainShell::_on_pull_refresh()
{
    _refresh_header();
    _show_offline_state();
    emit unread_refresh_wanted();
    if (PullToRefresh *pull = UIKit::pull_refresh_of(launcher_))
        pull->finish();
}

void MainShell::rebuild_for_theme()
{
    // Widgets take the palette when they are built: everything of the shell's own is built
    // again. The chat window, the tour and other layers above stay as they are.
    section_slide_->settle();
    launcher_slide_->settle();
    delete section_slide_;
    delete launcher_slide_;
    tiles_.clear();
    tile_order_.clear();
    for (QWidget *old : {background_, column_}) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    _build_tree();
    for (QWidget *layer : {chat_window_.data(), onboarding_.data()}) {
        if (layer)
            layer->raise();
    }
    _refresh_header();
    _build_tabs();
    _show_offline_state();
}

void MainShell::_refresh_header()
{
    QString header_name = QStringLiteral("Гость");
    QString greeting = QStringLiteral("Здравствуйте");
    QString caption = QStringLiteral("Без входа доступны билеты ПДД");
    if (context_.session->is_logged_in()) {
        const QJsonObject user = context_.session->user();
        const QString name = user.value(QStringLiteral("fullName")).toString().trimmed();
        caption = role_caption(user);
        header_name = name.isEmpty() ? QStringLiteral("Пользователь") : name;
        if (!name.isEmpty())
            greeting = QStringLiteral("Здравствуйте, %1").arg(name);
    }
    header_name_->setText(header_name);
    header_caption_->setText(caption);
    greeting_name_->setText(greeting);
    greeting_caption_->setText(caption);
}

QStringList MainShell::_resolve_tab_keys() const
{
    const ShellSession &session = *context_.session;
    TabKeys::Who who;
    who.permitted = session.tab_keys();
    who.role = session.is_logged_in() ? session.role() : QString();
    who.can_chat = session.is_logged_in() && session.can_chat();
    return TabKeys::resolve(who, context_.tab_order.value_or(Config::TABS));
}

void MainShell::_build_tabs()
{
    // The old pages are freed after the running event: the call may come from one of them.
    while (tabs_->count() > 0) {
        QWidget *page = tabs_->widget(0);
        tabs_->removeWidget(page);
        page->hide();
        page->setParent(nullptr);
        page->deleteLater();
    }

    const QStringList keys = _resolve_tab_keys();
    QStringList failed_titles;
    if (keys.isEmpty()) {
        QWidget *empty = _placeholder_page(NO_SECTIONS);
        empty->setObjectName(QStringLiteral("empty"));
        tabs_->addWidget(empty);
    }
    for (const QString &key : keys) {
        if (ACTION_TILES.contains(key))
            continue;
        bool failed = false;
        QWidget *page = _create_page(key, &failed);
        if (failed)
            failed_titles << TabKeys::title_of(key);
        page->setObjectName(key);
        tabs_->addWidget(page);
        ShellContract::connect_section(page, this);
    }
    _rebuild_tiles(keys);
    if (!failed_titles.isEmpty())
        _toast(QStringLiteral("Модуль недоступен: %1").arg(failed_titles.join(QStringLiteral(", "))));

    if (!current_key_.isEmpty() && _tab_index_of(current_key_) >= 0)
        _open_section(current_key_, true);
    else
        _show_launcher(true);
}

QWidget *MainShell::_create_page(const QString &key, bool *failed)
{
    const QString layout = Config::scene_for_tab(key);
    QWidget *page = nullptr;
    if (!layout.isEmpty() && context_.create_screen)
        page = context_.create_screen(layout);
    if (page)
        return page;
    *failed = true;
    return _placeholder_page(QStringLiteral("Модуль «%1» недоступен").arg(TabKeys::title_of(key)));
}

QWidget *MainShell::_placeholder_page(const QString &text) const
{
    auto *page = new QWidget;
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch(1);
    auto *label = text_label(text, 16, UIKit::MUTED, page);
    label->setObjectName(QStringLiteral("PlaceholderText"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

int MainShell::_tab_index_of(const QString &key) const
{
    const QString wanted = key.trimmed();
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->widget(i)->objectName() == wanted)
            return i;
    }
    return -1;
}

QWidget *MainShell::page_of(const QString &key) const
{
    const int index = _tab_index_of(key);
    return index < 0 ? nullptr : tabs_->widget(index);
}

QStringList MainShell::tile_keys() const
{
    return tile_order_;
}

void MainShell::_rebuild_tiles(const QStringList &keys)
{
    tiles_.clear();
    tile_order_.clear();
    while (QLayoutItem *item = tiles_grid_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (keys.isEmpty()) {
        auto *empty = text_label(NO_SECTIONS, 14, UIKit::MUTED, tiles_box_);
        empty->setObjectName(QStringLiteral("Empty"));
        empty->setAlignment(Qt::AlignCenter);
        tiles_grid_->addWidget(empty, 0, 0);
        return;
    }
    for (const QString &key : keys) {
        auto *tile = new LauncherTile(key, TabKeys::title_of(key), key == EXIT_TAB_KEY, tiles_box_);
        connect(tile, &LauncherTile::pressed, this, &MainShell::_pulse_tile);
        connect(tile, &LauncherTile::released, this, [this](const QString &k) { _open_section(k); });
        tiles_.insert(key, tile);
        tile_order_ << key;
    }
    _place_tiles();
}

void MainShell::_place_tiles()
{
    for (const QString &key : tile_order_)
        tiles_grid_->removeWidget(tiles_.value(key));
    for (int column = 0; column < tiles_grid_->columnCount(); ++column)
        tiles_grid_->setColumnStretch(column, 0);
    for (qsizetype i = 0; i < tile_order_.size(); ++i)
        tiles_grid_->addWidget(tiles_.value(tile_order_[i]), int(i / columns_), int(i % columns_));
    for (int column = 0; column < columns_; ++column)
        tiles_grid_->setColumnStretch(column, 1);
}

int MainShell::launcher_columns(double width) const
{
    double visible = width;
    if (visible < 0.0) {
        visible = context_.visible_width ? context_.visible_width() : 0.0;
        if (visible <= 0.0)
            visible = this->width();
    }
    return visible >= LAUNCHER_TABLET_WIDTH ? TILE_COLUMNS_TABLET : TILE_COLUMNS_PHONE;
}

void MainShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    background_->setGeometry(rect());
    column_->setGeometry(rect());
    for (QWidget *layer : {chat_window_.data(), onboarding_.data()}) {
        if (layer)
            layer->setGeometry(rect());
    }
    const int columns = launcher_columns();
    if (columns != columns_) {
        columns_ = columns;
        _place_tiles();
    }
}

void MainShell::_pulse_tile(const QString &key)
{
    LauncherTile *tile = tiles_.value(key);
    if (!tile || !tile->parentWidget())
        return;
    if (context_.haptic_tap)
        context_.haptic_tap();
    tile->pulse();
}

void MainShell::set_action_handler(const QString &key, std::function<void()> handler)
{
    if (handler)
        action_handlers_.insert(key, std::move(handler));
    else
        action_handlers_.remove(key);
}

bool MainShell::_open_section(const QString &key, bool quiet)
{
    if (ACTION_TILES.contains(key)) {
        const auto handler = action_handlers_.value(key);
        if (handler)
            handler();
        else
            _toast(QStringLiteral("Действие недоступно"));
        return true;
    }
    const int index = _tab_index_of(key);
    if (index < 0) {
        if (!quiet)
            _toast(QStringLiteral("Раздел «%1» недоступен").arg(Config::tab_title(key)));
        return false;
    }
    QWidget *page = tabs_->widget(index);
    current_key_ = page->objectName();
    section_open_ = true;
    tabs_->setCurrentIndex(index);
    tabs_->show();
    ShellContract::call_section_shown(page);

    launcher_slide_->settle();
    launcher_->hide();
    _set_header_for_section(true);

    if (isVisible())
        section_slide_->start(SECTION_SLIDE, SECTION_ANIM);
    else
        section_slide_->settle();
    _pulse_tile(current_key_);
    return true;
}

void MainShell::_show_launcher(bool immediate)
{
    section_open_ = false;
    current_key_.clear();
    _set_header_for_section(false);
    section_slide_->settle();
    tabs_->hide();
    launcher_->show();
    launcher_slide_->settle();
    if (!immediate && isVisible())
        launcher_slide_->start(-LAUNCHER_SLIDE, LAUNCHER_ANIM);
}

void MainShell::_set_header_for_section(bool open)
{
    back_button_->setVisible(open);
    header_info_->setVisible(open);
}

void MainShell::_show_offline_state()
{
    const bool offline = context_.api && context_.api->health_checked() && !context_.api->health_online();
    offline_banner_->setVisible(offline);
}

void MainShell::_toast(const QString &text, bool error)
{
    context_.toasts->show(error ? ToastKind::Error : ToastKind::Info, text);
}

void MainShell::_stop_health_monitor()
{
    if (health_stopped_)
        return;
    health_stopped_ = true;
    if (context_.api)
        context_.api->stop_health_monitor();
}

void MainShell::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back && handle_back_request()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
