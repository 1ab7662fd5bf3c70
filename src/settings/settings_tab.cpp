/*
 * Joins the settings controls to a model: a user's action calls the model, the model writes the
 * store and emits changed(part), and the refresh for that part reads the value back into the
 * controls. Stored values are put into switches, lists and segments with signals blocked, so
 * reading back does not pass for a new choice. The factory turns the app's services into
 * callbacks; the constructor then builds the model, the view, the connections and the first full
 * refresh, in that order. The PIN form, two dialogs and an overlaid security screen, created by
 * layout path when first asked for, are run from here too.
 */
#include "settings/settings_tab.h"

#include "app/main_window.h"
#include "app/navigator.h"
#include "schedule/slot_cache.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "settings/cache_reset.h"
#include "settings/settings_ads.h"
#include "settings/settings_store.h"
#include "settings/settings_tab_view.h"
#include "ui/haptics.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>

namespace {

// Sets a control's state without running its change handlers: a refresh stores nothing.
template <typename W, typename F>
void quietly(W *widget, F &&change)
{
    // A null widget is skipped, so callers need no check of their own for a control that was not
    // built.
    if (!widget)
        return;
    // Leaving the scope puts back whatever blocking state the widget had before, once the change
    // is done.
    const QSignalBlocker blocker(widget);
    change(widget);
}

// Presses one segment of an exclusive group, or none (index -1).
void press_only(QButtonGroup *group, int index)
{
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
    // while the states are set. Without this, index -1 could not clear the pressed segment.
    group->setExclusive(false);
    // Button ids are taken as positions in the preset list. With index 2 the button with id 2 is
    // checked and the others are unchecked; -1 matches none, since QButtonGroup reserves it for
    // "no such button".
    for (QAbstractButton *button : group->buttons())
        quietly(button, [&](QAbstractButton *b) { b->setChecked(group->id(b) == index); });
    group->setExclusive(true);
}

QColor tone_color(SettingsRules::Tone tone)
{
    // Muted leaves the switch and shares the final return, which also covers a value outside the
    // enumeration.
    switch (tone) {
    case SettingsRules::Tone::Accent:
        return UIKit::ACCENT;
    case SettingsRules::Tone::Success:
        return UIKit::SUCCESS;
    case SettingsRules::Tone::Danger:
        return UIKit::DANGER;
    case SettingsRules::Tone::Muted:
        break;
    }
    return UIKit::MUTED;
}

} // namespace

// The argument is moved into context_ first, so the body must read context_ and not the emptied
// parameter. The model has to exist before the view, which is built according to the role the
// model reports.
SettingsTab::SettingsTab(SettingsTabContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("SettingsTab"));
    // Takes the keys back from a screen laid over it when that screen goes.
    setFocusPolicy(Qt::ClickFocus);
    UIKit::apply_theme(this);
    // Links the model's plain pointer to the object this section owns, unless the caller supplied
    // another one. This comes after the move into context_ and before the model is made, because
    // the model takes its own copy of the context and would not see a pointer set later.
    if (!context_.model.cache)
        context_.model.cache = context_.cache.get();
    if (!context_.model.ads)
        context_.model.ads = context_.ads.get();
    model_ = std::make_unique<SettingsModel>(context_.model);
    // The role is read once here to settle which security buttons the view gets; open_security()
    // asks for it again at each press.
    view_ = std::make_unique<SettingsTabView>(this, SettingsRules::may_open_security(model_->role()));
    // Fixed when the section is built; the shell builds it again after a theme change.
    view_->about_version->setText(model_->version_line());
    view_->about_server->setText(UIKit::unbroken_addresses(model_->server_line()));
    view_->account_caption->setText(model_->account_caption());
    _wire();
    _refresh_all();
}

// The members are destroyed before QWidget deletes the children. A child that emitted a signal
// while being deleted, such as a dialog's closed(), would otherwise run a handler here on members
// that are already gone, so each child's connections to this object are cut first.
SettingsTab::~SettingsTab()
{
    // The dialogs and the security screen are freed with the children, after the model.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void SettingsTab::register_screen(ScreenRegistry &registry)
{
    // Runs each time the registry creates the section. The callbacks outlive this call, so they
    // capture pointers to the long-lived services and not the ScreenContext itself; those services
    // must outlive the section.
    registry.add(SCENE, [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        Navigator *navigator = &screen.navigator;
        MainWindow *window = &screen.window;
        ToastSink *toasts = &screen.toasts;
        Session *session = &services.session();
        Config *config = &services.config();
        ApiClient *api = &services.api();

        SettingsTabContext context;
        SettingsContext &model = context.model;
        model.settings = &services.settings();
        model.clock = &services.clock();
        model.toasts = toasts;
        model.role = [session] { return session->role(); };
        model.logged_in = [session] { return session->is_logged_in(); };
        model.user = [session] { return session->user(); };
        // Returns the factor actually applied, which may differ from the one asked for and is what
        // the toast reports. The current screen has its insets applied again after the scale
        // changes; there may be no current screen yet.
        model.apply_scale = [window, navigator](double value) {
            const double applied = SettingsStore::apply_scale(window, value);
            if (QWidget *current = navigator->current_screen())
                UIKit::apply_safe_area(current);
            return applied;
        };
        model.set_theme_mode = [](const QString &mode) { return UIKit::set_theme_mode(mode); };
        model.theme_mode = [] { return UIKit::theme_mode(); };
        model.vibration_available = [] { return Haptics::is_available(); };
        model.set_vibration = [](bool on) { return Haptics::set_enabled(on); };
        model.haptic_tap = [] { Haptics::tap(); };
        model.version = QCoreApplication::applicationVersion();
        model.api_base_url = [config] { return config->api_base_url(); };
        model.ws_url = [config] { return config->ws_url(); };
        model.health_online = [api] { return api->health_online(); };
        model.last_health = [api] { return api->last_health(); };
        // Owned by the context and so by the section. The matching pointers in the model's context
        // stay unset here and are linked by the constructor.
        context.cache = std::make_unique<CacheReset>(services.data(), services.slot_store(),
                                                     services.content_snapshots(), services.content_queue());
        context.ads = std::make_unique<AdsServiceLink>(services.ads());
        // Gives null for a layout the navigator does not know, which open_security() turns into an
        // error toast.
        context.create_screen = [&services, navigator, window, toasts](const QString &layout) -> QWidget * {
            if (!navigator->has_screen(layout))
                return nullptr;
            // A new context is put together for each created screen, from the captured pointers.
            ScreenContext inner{services, *navigator, *window, *toasts};
            return navigator->registry().create(layout, inner);
        };
        // Created without a parent, so the caller takes over the widget.
        return new SettingsTab(std::move(context));
    });
}

void SettingsTab::_wire()
{
    SettingsTabView &v = *view_;
    SettingsModel *m = model_.get();
    // The connection is direct within one thread, so the controls have been read back from the
    // store by the time the model's emit returns.
    connect(m, &SettingsModel::changed, this, &SettingsTab::_refresh);
    connect(m, &SettingsModel::pin_changed, this, &SettingsTab::pin_changed);
    connect(m, &SettingsModel::appearance_changed, this, &SettingsTab::appearance_changed);
    connect(m, &SettingsModel::onboarding_requested, this, &SettingsTab::onboarding_requested);
    connect(m, &SettingsModel::help_requested, this, &SettingsTab::help_requested);
    connect(m, &SettingsModel::maintenance_changed, this, &SettingsTab::maintenance_changed);

    // The group's ids double as preset indices, the same mapping press_only() relies on in the
    // other direction.
    connect(v.scale_group, &QButtonGroup::idClicked, m, &SettingsModel::choose_scale);
    // The model takes a theme by value and not by index, so the id is looked up in the preset
    // list. An id outside the list, such as a negative one Qt assigns by itself, is ignored.
    connect(v.theme_group, &QButtonGroup::idClicked, this, [m](int id) {
        const QList<QJsonObject> presets = SettingsStore::theme_presets();
        if (id >= 0 && id < presets.size())
            m->choose_theme(presets[id].value(QLatin1String("value")).toString());
    });
    // clicked() comes from a press and not from setChecked(), so the refreshes cannot loop back
    // through these connections.
    connect(v.vibration_switch, &QAbstractButton::clicked, m, &SettingsModel::set_vibration);
    for (auto it = v.notification_switches.cbegin(); it != v.notification_switches.cend(); ++it) {
        // The key is copied into the handler because the iterator is gone by the time the switch
        // is pressed.
        const QString key = it.key();
        connect(it.value(), &QAbstractButton::clicked, m, [m, key](bool on) { m->set_notification(key, on); });
    }
    connect(v.quiet_switch, &QAbstractButton::clicked, m, &SettingsModel::set_quiet_enabled);
    // activated() reports a user's pick only, so refilling the lists in a refresh does not save
    // the hours.
    for (KitOptionButton *list : {v.quiet_from, v.quiet_to})
        connect(list, &QComboBox::activated, this, [this] { _on_quiet_list_changed(); });
    connect(v.maintenance_switch, &QAbstractButton::clicked, m, &SettingsModel::set_maintenance);

    // The fields are read at the moment of the press. With no PIN set the current field is hidden
    // and was emptied by _refresh_pin(), so an empty text goes to the model.
    connect(v.pin_save, &QAbstractButton::clicked, this,
            [this] { apply_pin(view_->pin_current->text(), view_->pin_new->text(), view_->pin_repeat->text()); });
    connect(v.pin_disable, &QAbstractButton::clicked, this, [this] { apply_pin_disable(view_->pin_current->text()); });

    // The security buttons can be null, depending on the role the view was built with.
    if (v.security_two_factor)
        connect(v.security_two_factor, &QAbstractButton::clicked, this, [this] { open_security(false); });
    if (v.security_journal)
        connect(v.security_journal, &QAbstractButton::clicked, this, [this] { open_security(true); });

    connect(v.diagnostics_button, &QAbstractButton::clicked, this, &SettingsTab::open_diagnostics);
    connect(v.authors_button, &QAbstractButton::clicked, this,
            [this] { emit open_tab_requested(QStringLiteral("authors")); });
    connect(v.reset_cache_button, &QAbstractButton::clicked, this, &SettingsTab::open_reset_confirmation);
    connect(v.onboarding_button, &QAbstractButton::clicked, m, &SettingsModel::replay_onboarding);
    connect(v.help_button, &QAbstractButton::clicked, m, &SettingsModel::request_help);
    connect(v.logout_button, &QAbstractButton::clicked, this, [this] { emit logout_requested(); });
}

void SettingsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The security screen lies over the section outside any layout, so its size has to be followed
    // by hand.
    if (security_)
        security_->setGeometry(rect());
}

double SettingsTab::apply_ui_scale(double value)
{
    return model_->apply_ui_scale(value);
}

// --- Refreshes -------------------------------------------------------------------------------

void SettingsTab::_refresh(SettingsModel::Part part)
{
    // The model names the part that changed, and only that part's controls are read again.
    switch (part) {
    case SettingsModel::Part::Scale:
        _refresh_scale();
        break;
    case SettingsModel::Part::Theme:
        _refresh_theme();
        break;
    case SettingsModel::Part::Vibration:
        _refresh_vibration();
        break;
    case SettingsModel::Part::Notifications:
        // Sent for the quiet hours switch and for a new time. The lists are not refilled, as they
        // already show the pick; only their enabled state and the hint depend on the change.
        _refresh_quiet_state();
        break;
    case SettingsModel::Part::Maintenance:
        _refresh_maintenance();
        break;
    case SettingsModel::Part::Pin:
        _refresh_pin();
        break;
    case SettingsModel::Part::Ads:
        // With the diagnostics dialog closed the card is empty, and the call is made all the same,
        // as it is during construction.
        SettingsDiagnostics::refresh_ads(ads_card_, *model_);
        break;
    }
}

void SettingsTab::_refresh_all()
{
    _refresh_scale();
    _refresh_theme();
    _refresh_vibration();
    _refresh_notifications();
    _refresh_maintenance();
    _refresh_pin();
    SettingsDiagnostics::refresh_ads(ads_card_, *model_);
}

void SettingsTab::_refresh_scale()
{
    const double current = model_->scale();
    // A scale that matches no preset is meant to press no segment, which press_only() does for -1;
    // the caption still shows the actual value.
    press_only(view_->scale_group, SettingsRules::preset_index_of(current));
    view_->scale_caption->setText(SettingsRules::scale_caption(current));
}

void SettingsTab::_refresh_theme()
{
    const QString chosen = model_->theme();
    const QList<QJsonObject> presets = SettingsStore::theme_presets();
    // Stays -1 when the stored theme is not among the presets, and then no segment is pressed.
    int index = -1;
    for (int i = 0; i < presets.size(); ++i) {
        if (presets[i].value(QLatin1String("value")).toString() == chosen)
            index = i;
    }
    press_only(view_->theme_group, index);
    view_->theme_caption->setText(model_->theme_caption());
}

void SettingsTab::_refresh_vibration()
{
    const bool available = model_->vibration_available();
    // The stored choice is shown even where vibration is unavailable; the switch is then disabled
    // and its tooltip says why. The tooltip is emptied again once vibration is available.
    quietly(view_->vibration_switch, [&](KitSwitch *s) {
        s->setChecked(model_->vibration_enabled());
        s->setEnabled(available);
        s->setToolTip(available ? QString() : SettingsRules::VIBRATION_UNAVAILABLE);
    });
}

void SettingsTab::_refresh_notifications()
{
    for (auto it = view_->notification_switches.cbegin(); it != view_->notification_switches.cend(); ++it) {
        const bool on = model_->store().notification_enabled(it.key());
        quietly(it.value(), [on](KitSwitch *s) { s->setChecked(on); });
    }
    quietly(view_->quiet_switch, [this](KitSwitch *s) { s->setChecked(model_->store().quiet_hours_enabled()); });
    // The lists are filled before the state is set, and this is the one place that fills them.
    _refresh_quiet_lists();
    _refresh_quiet_state();
}

void SettingsTab::_refresh_quiet_lists()
{
    // Both times are read before either list is touched, start first, in the same order as the
    // widgets below.
    const QString stored[2] = {model_->store().quiet_from(), model_->store().quiet_to()};
    KitOptionButton *lists[2] = {view_->quiet_from, view_->quiet_to};
    for (int i = 0; i < 2; ++i) {
        // The stored time is shown even off the half-hour grid, so that changing the other
        // list stores it again as it was.
        const int minute = SettingsStore::minutes_of(stored[i]);
        // Clearing and refilling moves the current index several times, so the whole rebuild runs
        // with signals blocked. Each entry keeps its minute as item data, which
        // _on_quiet_list_changed() reads back instead of parsing the label.
        quietly(lists[i], [&](KitOptionButton *list) {
            list->clear();
            for (const int m : SettingsRules::quiet_minutes(minute))
                list->addItem(SettingsStore::time_from_minutes(m), m);
            // findData() gives -1 when the minute is not in the list; max(0, -1) then selects the
            // first entry instead of leaving the list blank.
            list->setCurrentIndex(std::max(0, list->findData(minute)));
        });
    }
}

void SettingsTab::_refresh_quiet_state()
{
    const bool on = model_->store().quiet_hours_enabled();
    view_->quiet_from->setEnabled(on);
    view_->quiet_to->setEnabled(on);
    const SettingsRules::QuietState state = model_->quiet_state();
    view_->quiet_hint->setText(state.text);
    UIKit::set_text_color(view_->quiet_hint, tone_color(state.tone));
}

void SettingsTab::_on_quiet_list_changed()
{
    // An item's data is its minute of the day, so 90 stands for half past one. A list with no
    // current item would yield 0, so the lists must be filled before this runs.
    const auto time_of = [](const KitOptionButton *list) {
        return SettingsStore::time_from_minutes(list->currentData().toInt());
    };
    // Both ends are saved together even though the user changed only one of them.
    model_->set_quiet_hours(time_of(view_->quiet_from), time_of(view_->quiet_to));
}

void SettingsTab::_refresh_maintenance()
{
    quietly(view_->maintenance_switch, [this](KitSwitch *s) { s->setChecked(model_->store().maintenance_enabled()); });
}

// --- PIN -------------------------------------------------------------------------------------

void SettingsTab::_refresh_pin()
{
    // Runs at construction and after a PIN change that succeeded, not after a failed attempt, so a
    // user who made a mistake keeps what was typed.
    SettingsTabView &v = *view_;
    const bool on = model_->pin_enabled();
    v.pin_status->setText(on ? PinSettings::STATUS_ON : PinSettings::STATUS_OFF);
    UIKit::set_text_color(v.pin_status, on ? UIKit::SUCCESS : UIKit::MUTED);
    v.pin_current->setVisible(on);
    v.pin_new->setPlaceholderText(on ? QStringLiteral("Новый PIN (4 цифры)") : QStringLiteral("PIN (4 цифры)"));
    v.pin_save->setText(on ? QStringLiteral("Изменить PIN") : QStringLiteral("Установить PIN"));
    v.pin_disable->setVisible(on);
    v.pin_error->hide();
    UIKit::clear_invalid({v.pin_current, v.pin_new, v.pin_repeat});
    // Typed PINs must not linger in the form once they have been accepted.
    for (KitLineEdit *field : {v.pin_current, v.pin_new, v.pin_repeat})
        field->clear();
}

KitLineEdit *SettingsTab::_pin_field(PinSettings::Field field) const
{
    // Null means the failure belongs to no single field; callers have to check for it.
    switch (field) {
    case PinSettings::Field::Current:
        return view_->pin_current;
    case PinSettings::Field::New:
        return view_->pin_new;
    case PinSettings::Field::Repeat:
        return view_->pin_repeat;
    case PinSettings::Field::None:
        break;
    }
    return nullptr;
}

PinSettings::Result SettingsTab::apply_pin(const QString &current, const QString &pin, const QString &repeat_pin)
{
    // A successful change is not handled here: the model emits changed(Part::Pin) during the call,
    // and the form is already reset when it returns. Only a failure needs showing.
    const PinSettings::Result result = model_->apply_pin(current, pin, repeat_pin);
    if (!result.ok)
        _show_pin_failure(result);
    return result;
}

PinSettings::Result SettingsTab::apply_pin_disable(const QString &current)
{
    const PinSettings::Result result = model_->apply_pin_disable(current);
    if (!result.ok)
        _show_pin_failure(result);
    return result;
}

void SettingsTab::_show_pin_failure(const PinSettings::Result &result)
{
    SettingsTabView &v = *view_;
    v.pin_error->setText(result.error);
    v.pin_error->show();
    // Marks from an earlier attempt are removed first, so that at most the field at fault now is
    // marked.
    UIKit::clear_invalid({v.pin_current, v.pin_new, v.pin_repeat});
    // With no field to blame, the message stands alone and the focus stays where it was.
    if (KitLineEdit *field = _pin_field(result.field)) {
        UIKit::invalid(field);
        field->setFocus(Qt::OtherFocusReason);
    }
}

// --- Dialogs and the security screen ---------------------------------------------------------

void SettingsTab::open_diagnostics()
{
    // The dialog is made once and reused while it exists; the guarded pointer turns null if it is
    // deleted, and the next call makes another.
    if (!diagnostics_) {
        diagnostics_ = SettingsDiagnostics::make_dialog(this);
        // After closing, the card's widgets must no longer be updated by an advert event, so the
        // stored card is emptied.
        connect(diagnostics_, &KitDialog::closed, this, [this] { ads_card_ = {}; });
    }
    // Filled at each opening, so the details are current and not those of the first time.
    ads_card_ = SettingsDiagnostics::fill(diagnostics_, *model_);
    // Connected at each opening because it belongs to the card just filled. fill() has to supply a
    // new button each time, or one press would run the check more than once.
    connect(ads_card_.check, &QAbstractButton::clicked, model_.get(), &SettingsModel::check_ads);
    diagnostics_->open();
    diagnostics_->raise();
}

void SettingsTab::open_reset_confirmation()
{
    // An earlier confirmation is closed and a new one built, because its text holds the number of
    // unsent changes at the moment of asking.
    if (reset_dialog_)
        reset_dialog_->close_dialog();
    auto *dialog =
        new KitDialog(this, SettingsRules::RESET_TITLE, SettingsRules::reset_confirmation(model_->unsent_changes()));
    dialog->setObjectName(QStringLiteral("ResetCacheDialog"));
    dialog->add_button(QStringLiteral("Сбросить"), true, QStringLiteral("ResetCacheConfirm"));
    dialog->add_button(QStringLiteral("Отмена"), false, QStringLiteral("ResetCacheCancel"));
    // Side by side the two would be cut short on a phone at the larger sizes.
    dialog->stack_buttons();
    connect(dialog, &KitDialog::chosen, this, [this](int index) {
        // Index 0 is the confirming button, which is added first; changing the order of the
        // add_button() calls would change what the reset answers to. Any other index does nothing.
        if (index == 0)
            model_->reset_cache();
    });
    reset_dialog_ = dialog;
    dialog->open();
}

void SettingsTab::open_security(bool journal)
{
    // Checked again here because the role may have changed since the view was built, and because
    // this method can be called without a button.
    if (!SettingsRules::may_open_security(model_->role())) {
        _error_toast(SettingsRules::SECURITY_DENIED);
        return;
    }
    // A screen that is still open is brought to the front again instead of being created twice.
    if (!security_) {
        QWidget *screen = context_.create_screen ? context_.create_screen(SettingsRules::SECURITY_LAYOUT) : nullptr;
        if (!screen) {
            _error_toast(SettingsRules::SECURITY_MISSING);
            return;
        }
        screen->setObjectName(QStringLiteral("SecurityScreen"));
        // Makes the section the owner and puts the screen above its contents. Qt hides a widget
        // when its parent changes, hence the show() below.
        screen->setParent(this);
        screen->setGeometry(rect());
        // The screen is known here only as a QWidget, so its closed() signal is looked up by name
        // and connected through the string form. A screen without it still opens.
        if (screen->metaObject()->indexOfSignal("closed()") >= 0)
            connect(screen, SIGNAL(closed()), this, SLOT(_on_security_closed()));
        security_ = screen;
    }
    security_->show();
    security_->raise();
    // Also looked up by name, so the journal request is dropped quietly when the screen has no
    // such invokable method. It follows show(), so that the screen is visible by then.
    if (journal && security_->metaObject()->indexOfMethod("focus_journal()") >= 0)
        QMetaObject::invokeMethod(security_, "focus_journal");
}

void SettingsTab::_error_toast(const QString &text) const
{
    if (ToastSink *toasts = context_.model.toasts)
        toasts->show(ToastKind::Error, text);
}

void SettingsTab::_on_security_closed()
{
    // The pointer is cleared before anything else, so the next open_security() creates a new
    // screen.
    QWidget *screen = security_;
    security_ = nullptr;
    // The screen goes with the keys it held: they come back to the section, so that the back
    // keys and Tab still reach it.
    QWidget *focused = QApplication::focusWidget();
    // Focus is taken only if it was on the screen or inside it; a focus that has already moved
    // elsewhere is left alone.
    if (screen && focused && (focused == screen || screen->isAncestorOf(focused)))
        setFocus(Qt::OtherFocusReason);
}
