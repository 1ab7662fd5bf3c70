// zorvel-gallery: lays out every widget of the UI kit in each of its states and writes one
// picture per theme (gallery-dark.png, gallery-light.png) at a phone's width, so the kit can
// be checked by looking. Usage: zorvel-gallery [output folder]; runs offscreen.
#include "gallery_maintenance.h"
#include "gallery_overlays.h"
#include "ads/ads_button.h"
#include "ads/ads_service.h"
#include "gallery/gallery_server.h"
#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/plugin_registry.h"
#include "platform/system_services.h"
#include "services/api_client.h"
#include "services/config.h"
#include "ui/kit_dialog.h"
#include "ui/kit_parts.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/server_indicator.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFontMetrics>
#include <QJsonObject>
#include <QLabel>
#include <QCoroTask>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Unscaled; UIKit::px() turns it into pixels where a page is made.
constexpr int PHONE_WIDTH = 412;

// Health monitors in each state the server indicator shows, over a settings folder of their
// own: one never checked, one checking, one that reached the loopback server, one refused.
struct HealthStates {
    // Members are built in the order they are declared: data needs the path of dir, and
    // online_config needs data and system.
    QTemporaryDir dir;
    DataFolder data{dir.path()};
    NativeSystemServices system;
    SystemClock clock;
    GalleryHealthServer server{42};
    Config online_config{data, system};
    std::unique_ptr<ApiClient> unknown, checking, online, offline;
    std::unique_ptr<Config> offline_config;
    std::unique_ptr<QTemporaryDir> offline_dir;

    // Brings the clients into their states and returns true only when the server started and the
    // online client's check succeeded. It needs a running QApplication, since the checks wait on
    // the event loop. The clients unknown and checking are created but never run a check.
    bool start()
    {
        if (!server.start())
            return false;
        // The address is saved before any check runs, so the online client asks the loopback
        // server.
        online_config.save_overrides(server.base_url(), QString());
        unknown = std::make_unique<ApiClient>(online_config, clock, nullptr);
        checking = std::make_unique<ApiClient>(online_config, clock, nullptr);
        online = std::make_unique<ApiClient>(online_config, clock, nullptr);
        // The refused client has a config in a folder of its own; in the shared folder its address
        // would replace the one of the online server.
        offline_dir = std::make_unique<QTemporaryDir>();
        offline_config = std::make_unique<Config>(DataFolder(offline_dir->path()), system);
        // Nothing listens on port 1 of the loopback address.
        offline_config->save_overrides(QStringLiteral("http://127.0.0.1:1"), QString());
        offline = std::make_unique<ApiClient>(*offline_config, clock, nullptr);
        // waitFor() runs the event loop until the coroutine ends, so both results are settled
        // before an indicator is built. The second result is ignored, because a refusal is what
        // that client is there for.
        const ApiClient::HealthCheck up = QCoro::waitFor(online->check_health());
        QCoro::waitFor(offline->check_health());
        return up.ok;
    }
};

// Points at a local of main(), set only after start() succeeded. While it is null,
// indicator_rows() gives an empty column and write_details() writes nothing.
HealthStates *g_health = nullptr;

QWidget *indicator_rows()
{
    QWidget *column = UIKit::vbox(8);
    if (!g_health)
        return column;
    auto *unknown = new ServerIndicator(*g_health->unknown, g_health->online_config);
    auto *checking = new ServerIndicator(*g_health->checking, g_health->online_config);
    // The signal is emitted by hand, with no request behind it, so no answer can end the checking
    // state before the picture is taken. It must follow the indicator's construction, as an
    // earlier signal would find no listener.
    emit g_health->checking->health_check_started();
    auto *online = new ServerIndicator(*g_health->online, g_health->online_config);
    auto *offline = new ServerIndicator(*g_health->offline, *g_health->offline_config);
    // Shares the online client, so it differs from the indicator above only by the setup(false)
    // call.
    auto *full = new ServerIndicator(*g_health->online, g_health->online_config);
    full->setup(false);
    QWidget *first = UIKit::hbox(8);
    UIKit::box_layout(first)->addWidget(unknown);
    UIKit::box_layout(first)->addWidget(checking);
    UIKit::box_layout(first)->addStretch(1);
    QWidget *second = UIKit::hbox(8);
    UIKit::box_layout(second)->addWidget(online);
    UIKit::box_layout(second)->addWidget(offline);
    UIKit::box_layout(second)->addStretch(1);
    QWidget *third = UIKit::hbox(8);
    UIKit::box_layout(third)->addWidget(full);
    UIKit::box_layout(third)->addStretch(1);
    UIKit::box_layout(column)->addWidget(first);
    UIKit::box_layout(column)->addWidget(second);
    UIKit::box_layout(column)->addWidget(third);
    return column;
}

// The advert buttons are never pressed here: a service over an empty plugin registry, as in a
// build without the plugin, is all they need.
struct InertAds {
    // The service is declared last, so it is built from finished members and destroyed before
    // them.
    QTemporaryDir dir;
    SystemClock clock;
    PluginRegistry plugins;
    AdsService service{plugins, clock, DataFolder(dir.path()), [] { return false; }};
};

// The states are set by hand through text and the enabled flag, because no advert runs here to
// lead a button through them. The idle and the thanks buttons stay enabled.
QWidget *ads_buttons(AdsService &ads)
{
    QWidget *column = UIKit::vbox(8);
    // Nothing presses them here, so they have no toasts to show.
    auto *idle = new AdsButton(ads, nullptr);
    auto *preparing = new AdsButton(ads, nullptr);
    preparing->setText(AdsButton::PREPARING_TEXT);
    preparing->setEnabled(false);
    auto *loading = new AdsButton(ads, nullptr);
    loading->setText(AdsButton::LOADING_TEXT);
    loading->setEnabled(false);
    auto *thanks = new AdsButton(ads, nullptr);
    thanks->setText(AdsButton::THANKS_TEXT);
    for (AdsButton *b : {idle, preparing, loading, thanks})
        UIKit::box_layout(column)->addWidget(b);
    return column;
}
// The column must come from UIKit::vbox() or hbox(), whose box layout is used here. The layout
// makes the widget a child of the column, so deleting the page's root frees everything added.
void add(QWidget *column, QWidget *w)
{
    UIKit::box_layout(column)->addWidget(w);
}

// The stretch at the end takes the spare width, so the widgets stay at the left instead of
// spreading over the row.
QWidget *row(std::initializer_list<QWidget *> widgets, int sep = 8)
{
    QWidget *r = UIKit::hbox(sep);
    for (QWidget *w : widgets)
        UIKit::box_layout(r)->addWidget(w);
    UIKit::box_layout(r)->addStretch(1);
    return r;
}

QWidget *caption(const QString &text)
{
    return UIKit::muted(text, 12);
}

// A fixed size keeps the tiles equal whatever their captions are.
QWidget *tile(const QString &text, StyleRef style)
{
    auto *panel = new KitPanel(std::move(style));
    panel->setFixedSize(UIKit::px(84), UIKit::px(72));
    QLabel *l = UIKit::label(text);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(UIKit::font(13));
    panel->column()->addWidget(l);
    return panel;
}

// Builds the whole page for the theme already in force: mode only chooses the word in the title.
// The caller must set the theme first, since colours and styles are read from UIKit while the
// widgets are made. The caller owns the returned widget.
QWidget *build_page(const QString &mode, AdsService &ads)
{
    auto *root = new QWidget;
    UIKit::apply_theme(root);
    // A plain QWidget fills its background only with this flag, and the colour it uses is the
    // palette's Window role.
    root->setAutoFillBackground(true);
    QPalette pal = root->palette();
    pal.setColor(QPalette::Window, UIKit::BG);
    root->setPalette(pal);
    // With the width fixed, only the height is open, and write_page() derives it from the layout.
    root->setFixedWidth(UIKit::px(PHONE_WIDTH));

    auto *outer = new QVBoxLayout(root);
    const int pad = UIKit::px(UIKit::PADDING);
    outer->setContentsMargins(pad, pad, pad, pad);
    outer->setSpacing(UIKit::px(14));
    QWidget *page = UIKit::vbox(14);
    outer->addWidget(page);

    add(page, UIKit::title(QStringLiteral("Галерея набора — %1").arg(mode == UIKit::MODE_DARK ? "тёмная" : "светлая")));
    add(page, UIKit::section(QStringLiteral("Тексты"), QStringLiteral("label, title, muted, section")));
    QLabel *body =
        UIKit::wrapped(QStringLiteral("Обычный текст: съешь же ещё этих мягких французских булок, да выпей чаю"));
    add(page, body);
    add(page, UIKit::muted(QStringLiteral("Подпись серым, 14 px")));
    // The tags should be readable in the picture; bold words without tags would mean that the
    // label treats server text as markup.
    QLabel *plain = UIKit::label(UIKit::text_of(QJsonValue(QStringLiteral("<b>не жирный</b> — текст сервера"))));
    add(page, plain);
    // Three inputs that are easy to show wrongly: a JSON null with a fallback, the number 0
    // without one, and the string "<null>" with a fallback. The line prints what text_of() makes
    // of each.
    add(page,
        UIKit::muted(QStringLiteral("text_of: null → «%1», 0 → «%2», «<null>» → «%3»")
                         .arg(UIKit::text_of(QJsonValue(), QStringLiteral("нет")), UIKit::text_of(QJsonValue(0)),
                              UIKit::text_of(QJsonValue(QStringLiteral("<null>")), QStringLiteral("—")))));

    add(page, UIKit::section(QStringLiteral("Кнопки")));
    KitButton *pressed = UIKit::button(QStringLiteral("Нажата"));
    // setDown() holds the pressed look without a mouse, so it can be captured in a still picture.
    pressed->setDown(true);
    KitButton *primary_pressed = UIKit::button(QStringLiteral("Нажата"), true);
    primary_pressed->setDown(true);
    KitButton *disabled = UIKit::button(QStringLiteral("Недоступна"));
    disabled->setEnabled(false);
    KitButton *primary_disabled = UIKit::button(QStringLiteral("Недоступна"), true);
    primary_disabled->setEnabled(false);
    add(page, row({UIKit::button(QStringLiteral("Обычная")), pressed, disabled}));
    add(page, row({UIKit::button(QStringLiteral("Войти"), true), primary_pressed, primary_disabled}));
    KitButton *icon_disabled = UIKit::icon_button(QStringLiteral("✎"), QStringLiteral("Изменить"));
    icon_disabled->setEnabled(false);
    add(page,
        row({UIKit::icon_button(QStringLiteral("☰"), QStringLiteral("Меню")), UIKit::refresh_button(), icon_disabled,
             UIKit::link_button(QStringLiteral("Ссылка на сайт"))}));

    add(page,
        UIKit::section(QStringLiteral("Поля ввода"),
                       QStringLiteral("обычное, заполненное, пароль, только чтение, ошибка")));
    add(page, UIKit::line_edit(QStringLiteral("Логин")));
    KitLineEdit *filled = UIKit::line_edit();
    filled->setText(QStringLiteral("Иванов Пётр"));
    add(page, filled);
    KitLineEdit *secret = UIKit::line_edit(QStringLiteral("Пароль"), true);
    secret->setText(QStringLiteral("секрет"));
    add(page, secret);
    KitLineEdit *read_only = UIKit::line_edit();
    read_only->setText(QStringLiteral("Только для чтения"));
    read_only->setReadOnly(true);
    add(page, read_only);
    KitLineEdit *wrong = UIKit::line_edit(QStringLiteral("Неверный код"));
    UIKit::invalid(wrong);
    add(page, wrong);
    KitTextArea *area = UIKit::text_area(QStringLiteral("Комментарий к занятию"));
    // The fixed height keeps the text area from taking a share of the page's spare height.
    area->setFixedHeight(UIKit::px(90));
    add(page, area);

    add(page, UIKit::section(QStringLiteral("Выбор")));
    KitCheckBox *check_wrong = UIKit::check_box(QStringLiteral("Согласен с условиями"));
    UIKit::invalid(check_wrong);
    // Checked as well as disabled, so the picture shows the tick in its disabled colours.
    KitCheckBox *check_disabled = UIKit::check_box(QStringLiteral("Недоступно"), true);
    check_disabled->setEnabled(false);
    add(page,
        row({UIKit::check_box(QStringLiteral("Выключен")), UIKit::check_box(QStringLiteral("Включён"), true)}, 16));
    add(page, row({check_wrong, check_disabled}, 16));
    add(page, UIKit::switch_button(QStringLiteral("Вибрация")));
    add(page, UIKit::switch_button(QStringLiteral("Уведомления"), true));
    KitSwitch *switch_disabled = UIKit::switch_button(QStringLiteral("Тихие часы (недоступно)"), true);
    switch_disabled->setEnabled(false);
    add(page, switch_disabled);
    KitOptionButton *option = UIKit::option_button({QStringLiteral("Тёмная тема"), QStringLiteral("Светлая тема")});
    KitOptionButton *option_wrong = UIKit::option_button({QStringLiteral("Выберите инструктора")});
    UIKit::invalid(option_wrong);
    add(page, option);
    add(page, option_wrong);

    add(page, UIKit::section(QStringLiteral("Прогресс и загрузка")));
    // An empty bar, a part-filled one and a value past 1.0, which shows how the bar draws a number
    // beyond its end.
    add(page, UIKit::progress(0.0));
    add(page, UIKit::progress(0.42));
    add(page, UIKit::progress(1.7));
    add(page, row({UIKit::spinner(), UIKit::spinner(40, UIKit::ACCENT_INFO), caption(QStringLiteral("спиннеры"))}));
    add(page, UIKit::skeleton_list(2, 48));

    add(page, UIKit::section(QStringLiteral("Метки, пузыри, плитки")));
    add(page,
        row({UIKit::chip(QStringLiteral("Оплачено"), UIKit::SUCCESS),
             UIKit::chip(QStringLiteral("Отменено"), UIKit::DANGER),
             UIKit::chip(QStringLiteral("Ожидает"), UIKit::WARNING), UIKit::info_chip(QStringLiteral("Теория"))},
            6));
    KitPanel *theirs = UIKit::bubble(false);
    theirs->column()->addWidget(UIKit::label(QStringLiteral("Здравствуйте! Занятие в 10:00?")));
    KitPanel *mine = UIKit::bubble(true);
    mine->column()->addWidget(UIKit::label(QStringLiteral("Да, буду вовремя.")));
    add(page, row({theirs}));
    // row() puts its stretch last and would leave the bubble at the left; here the stretch comes
    // first and pushes the own message to the right, as in a chat.
    QWidget *mine_row = UIKit::hbox();
    UIKit::box_layout(mine_row)->addStretch(1);
    UIKit::box_layout(mine_row)->addWidget(mine);
    add(page, mine_row);
    // Each style appears twice, plain and with its flag set, so the pairs can be compared side by
    // side.
    add(page,
        row({tile(QStringLiteral("Главная"), UIKit::tile_style()), tile(QStringLiteral("Чат"), UIKit::tile_style(true)),
             tile(QStringLiteral("Выход"), UIKit::tile_style_danger()),
             tile(QStringLiteral("Выход"), UIKit::tile_style_danger(true))}));

    add(page, UIKit::section(QStringLiteral("Карточка и разделитель")));
    KitPanel *card = UIKit::card();
    card->column()->addWidget(UIKit::title(QStringLiteral("Вождение")));
    card->column()->addWidget(UIKit::muted(QStringLiteral("Пн, 12 января · 10:00–11:30")));
    card->column()->addWidget(UIKit::divider());
    card->column()->addWidget(UIKit::label(QStringLiteral("Инструктор: Смирнова Анна")));
    add(page, card);

    add(page, UIKit::section(QStringLiteral("Вкладки, разделители, подсказка")));
    auto *tabs = new KitTabs;
    tabs->add_tab(UIKit::label(QStringLiteral("Билеты по темам и экзамен")), QStringLiteral("Теория"));
    tabs->add_tab(UIKit::label(QStringLiteral("Занятия с инструктором")), QStringLiteral("Вождение"));
    tabs->add_tab(UIKit::label(QString()), QStringLiteral("Экзамен"));
    // Tab indexes start at 0, so 2 is the third tab, which has to be added first. Its page is an
    // empty label because a disabled tab is not opened.
    tabs->tab_bar()->setTabEnabled(2, false);
    add(page, tabs);
    add(page, new KitSeparator(Qt::Horizontal));
    QWidget *split = row({UIKit::label(QStringLiteral("Категория B")), new KitSeparator(Qt::Vertical),
                          UIKit::muted(QStringLiteral("28 занятий"))});
    // A vertical separator has no text to give it a length; the row's fixed height does.
    split->setFixedHeight(UIKit::px(32));
    add(page, split);
    // Nothing hovers over a widget in this run, so the tooltip's box is placed on the page as an
    // ordinary widget.
    add(page, row({KitToolTip::box(QStringLiteral("Подробнее о сервере"), UIKit::theme())}));

    add(page, UIKit::section(QStringLiteral("Пустое состояние")));
    add(page,
        UIKit::empty_state(QStringLiteral("✉"), QStringLiteral("Сообщений пока нет"),
                           QStringLiteral("Напишите инструктору — он ответит здесь")));
    add(page, UIKit::empty_state(QStringLiteral("!"), QStringLiteral("Нет связи с сервером"), {}, UIKit::DANGER));

    add(page, UIKit::section(QStringLiteral("Потяните, чтобы обновить")));
    QScrollArea *scroll = UIKit::scroll();
    scroll->setFixedHeight(UIKit::px(150));
    QWidget *content = UIKit::vbox(6);
    for (int i = 1; i <= 4; ++i)
        UIKit::box_layout(content)->addWidget(UIKit::label(QStringLiteral("Строка списка %1").arg(i)));
    UIKit::box_layout(content)->addStretch(1);
    scroll->setWidget(content);
    // The refresh callback is empty, as the list has nothing to load.
    PullToRefresh *pull = UIKit::attach_pull_to_refresh(scroll, content, [] {});
    // The pull is begun and moved but not ended, which holds the indicator in the middle of the
    // gesture for the picture.
    pull->begin();
    pull->update_pull(90);
    add(page, scroll);

    add(page,
        UIKit::section(QStringLiteral("Индикатор сервера"),
                       QStringLiteral("не проверен, проверка, онлайн, нет связи, полная подпись")));
    add(page, indicator_rows());

    add(page,
        UIKit::section(QStringLiteral("Поддержать авторов"), QStringLiteral("обычная, подготовка, загрузка, спасибо")));
    add(page, ads_buttons(ads));

    add(page, UIKit::section(QStringLiteral("Диалог")));
    // The dialog gets a host of its own instead of the page, and the fixed height reserves its
    // room in the column.
    auto *host = new QWidget;
    host->setFixedHeight(UIKit::px(260));
    auto *dialog = new KitDialog(host, QStringLiteral("Отменить запись?"),
                                 QStringLiteral("Инструктор получит уведомление об отмене."));
    dialog->add_button(QStringLiteral("Назад"));
    dialog->add_button(QStringLiteral("Отменить"), true);
    dialog->open();
    add(page, host);
    return root;
}

bool write_page(const QString &mode, const QString &folder, AdsService &ads)
{
    // The mode is set before build_page(), which reads colours and styles as it goes; the other
    // order would paint this page in the previous theme.
    UIKit::set_theme_mode(mode);
    std::unique_ptr<QWidget> page(build_page(mode, ads));
    // With this attribute show() polishes and lays out the widgets without putting a window on the
    // screen.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->layout()->activate();
    // Wrapped labels need more height the narrower they are, so the height is asked for at the
    // page's fixed width. Without this step the page would keep the height it got from show(),
    // which need not fit all the lines.
    page->resize(page->width(), page->layout()->totalHeightForWidth(page->width()));
    // Delivers the layout and resize events still queued, so that grab() sees the widgets in their
    // final places.
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(QStringLiteral("gallery-%1.png").arg(mode));
    // save() picks the format from the .png suffix and returns false when the file cannot be
    // written.
    if (!page->grab().save(path)) {
        std::fprintf(stderr, "zorvel-gallery: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The server indicator's details dialog over a phone-sized screen of its own.
bool write_details(const QString &mode, const QString &folder)
{
    // Without the health server there is no state to show; this counts as success, as main() has
    // already printed a warning.
    if (!g_health)
        return true;
    UIKit::set_theme_mode(mode);
    // The screen owns its layout and the indicator, so both ways out of the function free them.
    auto screen = std::make_unique<QWidget>();
    UIKit::apply_theme(screen.get());
    screen->setAutoFillBackground(true);
    QPalette pal = screen->palette();
    pal.setColor(QPalette::Window, UIKit::BG);
    screen->setPalette(pal);
    // Width and height are both fixed here, unlike the gallery page, whose height follows its
    // content.
    screen->setFixedSize(UIKit::px(PHONE_WIDTH), UIKit::px(760));
    auto *layout = new QVBoxLayout(screen.get());
    auto *indicator = new ServerIndicator(*g_health->online, g_health->online_config);
    layout->addWidget(indicator, 0, Qt::AlignHCenter | Qt::AlignTop);
    screen->setAttribute(Qt::WA_DontShowOnScreen);
    screen->show();
    indicator->open_details();
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(QStringLiteral("gallery-server-details-%1.png").arg(mode));
    if (!screen->grab().save(path)) {
        std::fprintf(stderr, "zorvel-gallery: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

// Exits with 0 only when the folder exists or could be made and each page reported success;
// otherwise with 1. Warnings about the font or the health server do not change the exit code.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to a folder named gallery under the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "zorvel-gallery: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    // U+0416 is the letter Ж, tested as a sample of the Cyrillic alphabet. The run goes on without
    // it, but the Russian captions may then come out as empty boxes.
    if (!QFontMetrics(UIKit::font(16)).inFont(QChar(0x0416)))
        std::fprintf(stderr, "zorvel-gallery: the default font has no Cyrillic letters\n");
    // Declared in main() after the application, so it outlives the pages that use it and is
    // destroyed before the application.
    HealthStates health;
    if (health.start())
        g_health = &health;
    else
        std::fprintf(stderr, "zorvel-gallery: the loopback health server did not answer\n");
    InertAds ads;
    bool ok = true;
    for (const QString &mode : {UIKit::MODE_DARK, UIKit::MODE_LIGHT}) {
        // The call stands before && ok, so a page is still written after an earlier one failed. If
        // the dark page fails, ok becomes false, the light one is tried all the same, and the
        // result stays false; with ok first, the remaining calls would be skipped.
        ok = write_page(mode, folder, ads.service) && ok;
        ok = write_details(mode, folder) && ok;
    }
    // The gallery and details pages were the last users of the health states, so the pointer is
    // cleared before the object it points to goes away.
    g_health = nullptr;
    for (const QString &mode : {UIKit::MODE_DARK, UIKit::MODE_LIGHT})
        ok = write_overlays_page(mode, folder) && ok;
    ok = write_maintenance_pages(folder) && ok;
    return ok ? 0 : 1;
}
