/*
 * Frames a hosted schedule panel with a header card and a content area that holds either the panel
 * or a card put in its place. Construction builds the header and the empty content area; start()
 * then opens the panel or shows the guest card, and later openings go through open_panel(), which
 * gets its panel from ensure_panel(). Replacing the content goes through _clear_content(), which
 * also resets the panel pointer and the opened flag, so those two describe what is on screen.
 * Changes in connection, panel state or visibility end in a refresh of the header, partly through
 * hooks the subclass fills in.
 */
#include "schedule/schedule_section.h"

#include "app/navigator.h"
#include "app/screen_registry.h"
#include "schedule/schedule_panel.h"
#include "schedule/schedule_tab_rules.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "ui/glow_background.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

// --- the chip --------------------------------------------------------------------------------

StateChip::StateChip(const QString &text, const QColor &color, QWidget *parent)
    : KitPanel({}, parent), label_(new QLabel(text)), color_(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(UIKit::font(13));
    column()->setSpacing(0);
    column()->addWidget(label_);
    // The qualified call names this class's version outright: a virtual call from a constructor
    // would not reach a further subclass either way.
    StateChip::retheme();
}

void StateChip::set(const QString &text, const QColor &color, bool info_fill)
{
    label_->setText(text);
    color_ = TokenColor(color);
    info_fill_ = info_fill;
    retheme();
    // The size policy is fixed, so the chip has to be resized once the new text and margins are
    // in.
    adjustSize();
}

QString StateChip::text() const
{
    return label_->text();
}

void StateChip::retheme()
{
    const QColor color = color_.now();
    // The text colour is worked out against this same fill, so a change of fill also changes what
    // counts as readable.
    const QColor fill = info_fill_ ? UIKit::ACCENT_INFO_SOFT : KitColor::at_opacity(color, 0.14);
    auto box = std::make_shared<StyleBox>();
    box->fill = fill;
    box->border_color = KitColor::at_opacity(color, 0.60);
    box->border_width = 1;
    box->set_radius(9);
    box->content_margin = QMargins(9, 5, 9, 5);
    set_style(box);
    UIKit::set_text_color(label_, UIKit::readable_on(color, fill));
}

// --- the section frame -----------------------------------------------------------------------

ScheduleSectionContext ScheduleSection::context_for(ScreenContext &screen)
{
    // The callbacks hold the session itself and ask it on each call, so a login or a change of
    // role after construction is seen. The session must outlive the section.
    Session *session = &screen.services.session();
    ScreenContext inner = screen;
    return ScheduleSectionContext{
        &screen.services.api(), &screen.toasts, [session] { return session->is_logged_in(); },
        [session] { return session->role(); },
        [inner]() mutable { return inner.navigator.registry().create(SchedulePanel::LAYOUT, inner); }};
}

ScheduleSection::ScheduleSection(ScheduleSectionContext context, Texts texts, QWidget *parent)
    : QWidget(parent), context_(std::move(context)), texts_(std::move(texts))
{
    UIKit::apply_theme(this);
    new GlowBackground(this);
    auto *column = new QVBoxLayout(this);
    const int margin = UIKit::px(2);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(UIKit::px(6));

    header_ = UIKit::card();
    header_->setObjectName(texts_.prefix + QStringLiteral("Header"));
    title_row_ = UIKit::hbox(8);
    QLabel *title = UIKit::wrap(UIKit::title(texts_.title));
    title->setObjectName(texts_.prefix + QStringLiteral("Title"));
    UIKit::box_layout(title_row_)->addWidget(title, 1);
    header_->column()->addWidget(title_row_);
    subtitle_ = UIKit::muted(QString(), 14);
    subtitle_->setObjectName(texts_.prefix + QStringLiteral("Subtitle"));
    subtitle_->setWordWrap(true);
    subtitle_->setTextFormat(Qt::PlainText);
    header_->column()->addWidget(subtitle_);
    state_row_ = UIKit::hbox(8);
    state_row_->setObjectName(texts_.prefix + QStringLiteral("StateRow"));
    net_chip_ = new StateChip(ScheduleTabRules::PENDING_TEXT, UIKit::MUTED);
    net_chip_->setObjectName(texts_.prefix + QStringLiteral("NetChip"));
    // Stays hidden until refresh_state() has a connection state to show.
    net_chip_->hide();
    UIKit::box_layout(state_row_)->addWidget(net_chip_, 0, Qt::AlignVCenter);
    header_->column()->addWidget(state_row_);
    column->addWidget(header_);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("Content"));
    content_layout_ = new QVBoxLayout(content_);
    content_layout_->setContentsMargins(0, 0, 0, 0);
    content_layout_->setSpacing(0);
    // The content takes all the spare height; the header card keeps to its own.
    column->addWidget(content_, 1);
}

// Cannot be part of the base constructor: it reaches subtitle_text(), set_up_panel() and
// refresh_own_state(), which dispatch to the subclass only once the base part is built, and which
// may use the subclass's controls.
void ScheduleSection::start()
{
    UIKit::animate_in(header_);
    if (logged_in())
        open_panel();
    else
        show_guest_state();
    if (context_.api)
        connect(context_.api, &ApiClient::health_changed, this, &ScheduleSection::refresh_state);
    refresh_state();
    _retitle_later();
}

void ScheduleSection::toast_warning(const QString &text)
{
    if (context_.toasts)
        context_.toasts->show(ToastKind::Warning, text);
}

// Also the handler of the panel's closed signal, so a panel that closes itself is shown and opened
// again at once.
void ScheduleSection::open_panel()
{
    SchedulePanel *panel = ensure_panel();
    if (!panel) {
        show_unavailable_state();
        return;
    }
    panel->show();
    panel->raise();
    // Set after ensure_panel(), which clears the flag when it makes a new panel, and before the
    // opening, so code run by the opening already finds is_opened() true.
    opened_ = true;
    open_panel_as_needed(panel);
    after_open();
    refresh_state();
}

// Returns the present panel or makes one without opening it. On failure the content is left as it
// was, so the caller decides whether the unavailable card replaces it.
SchedulePanel *ScheduleSection::ensure_panel()
{
    if (panel_)
        return panel_;
    QWidget *made = context_.make_panel ? context_.make_panel() : nullptr;
    // A missing factory, a null result and a widget of another type all end in the same null;
    // deleting a null pointer does nothing, so only the wrong widget is freed.
    auto *panel = qobject_cast<SchedulePanel *>(made);
    if (!panel) {
        delete made;
        return nullptr;
    }
    _clear_content();
    panel->setObjectName(texts_.panel_name);
    // At this point panel() is still null and the panel's signals are not connected, so nothing
    // the setup emits reaches the section.
    set_up_panel(panel);
    content_layout_->addWidget(panel, 1);
    // A section's panel stays open for as long as the section lives.
    panel->frame().close_button->hide();
    connect(panel, &SchedulePanel::closed, this, &ScheduleSection::open_panel);
    connect(panel, &SchedulePanel::state_changed, this, &ScheduleSection::refresh_state);
    panel_ = panel;
    return panel;
}

void ScheduleSection::_clear_content()
{
    // Reset before the widgets go, so the section no longer counts a panel as hosted while its
    // content is being taken down.
    panel_ = nullptr;
    opened_ = false;
    // takeAt() hands over the layout item but not its widget: the item is deleted here, the widget
    // separately. Items without a widget, such as stretches, only need the former.
    while (QLayoutItem *item = content_layout_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A press inside the card may be what replaces it: free it after the event.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

KitPanel *ScheduleSection::_card(const QString &glyph, const QString &title, const QString &hint, const QColor &color)
{
    KitPanel *card = UIKit::card();
    // Half of the vertical centring: the caller adds the closing stretch after its own extra
    // widgets, as the guest card does after its login button.
    card->column()->addStretch(1);
    card->column()->addWidget(UIKit::empty_state(glyph, title, hint, color));
    content_layout_->addWidget(card, 1);
    return card;
}

void ScheduleSection::show_guest_state()
{
    subtitle_->setText(texts_.guest_hint);
    _clear_content();
    KitPanel *card = _card(QStringLiteral("i"), texts_.guest_title, texts_.guest_hint, UIKit::WARNING);
    card->setObjectName(texts_.prefix + QStringLiteral("GuestCard"));
    KitButton *login = UIKit::button(QStringLiteral("Войти"), true);
    login->setObjectName(texts_.prefix + QStringLiteral("LoginButton"));
    connect(login, &QPushButton::clicked, this, &ScheduleSection::open_login_requested);
    card->column()->addSpacing(UIKit::px(8));
    card->column()->addWidget(login, 0, Qt::AlignHCenter);
    card->column()->addStretch(1);
    refresh_state();
}

void ScheduleSection::show_unavailable_state()
{
    _clear_content();
    KitPanel *card = _card(QStringLiteral("!"), texts_.unavailable_title, texts_.unavailable_hint, UIKit::DANGER);
    card->setObjectName(texts_.prefix + QStringLiteral("UnavailableCard"));
    card->column()->addStretch(1);
    refresh_state();
}

// Safe to repeat: it derives the whole header from the current state and keeps nothing between
// calls.
void ScheduleSection::refresh_state()
{
    subtitle_->setText(subtitle_text());
    state_row_->setVisible(panel_ != nullptr);
    bool online = context_.api && context_.api->health_online();
    bool checked = context_.api && context_.api->health_checked();
    if (panel_) {
        // A hosted panel's own view of the connection outranks the API client's. Without either,
        // or with a key missing from the map, both flags are false.
        const QVariantMap net = panel_->net_state();
        online = net.value(QStringLiteral("online")).toBool();
        checked = net.value(QStringLiteral("checked")).toBool();
    }
    switch (ScheduleTabRules::net_chip(online, checked)) {
    case ScheduleTabRules::NetChip::Hidden:
        net_chip_->hide();
        break;
    case ScheduleTabRules::NetChip::Offline:
        net_chip_->set(ScheduleTabRules::OFFLINE_TEXT, UIKit::DANGER);
        net_chip_->show();
        break;
    case ScheduleTabRules::NetChip::Checking:
        net_chip_->set(ScheduleTabRules::PENDING_TEXT, UIKit::MUTED);
        net_chip_->show();
        break;
    }
    // Last, so the subclass's controls follow a row whose visibility is already settled.
    refresh_own_state();
}

// Waits for the event loop because a section under construction has not been put into a tab widget
// yet. Outside one the index stays -1 and nothing happens.
void ScheduleSection::_retitle_later()
{
    QPointer<ScheduleSection> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // A tab widget's pages sit in its own stack.
        QWidget *stack = self->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        const int index = tabs ? tabs->indexOf(self) : -1;
        if (index >= 0 && tabs->tabText(index) != self->texts_.tab_caption)
            tabs->setTabText(index, self->texts_.tab_caption);
    });
}

void ScheduleSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when the window is minimised or
    // restored; only showing and hiding within the application, such as a tab switch, counts as a
    // visibility change.
    if (event->spontaneous())
        return;
    _retitle_later();
    on_visibility(true);
}

void ScheduleSection::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    _retitle_later();
    on_visibility(false);
}
