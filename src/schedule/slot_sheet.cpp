#include "schedule/slot_sheet.h"

#include "platform/clock.h"
#include "schedule/panel_dialogs.h"
#include "schedule/panel_rules.h"
#include "schedule/schedule_download.h"
#include "schedule/schedule_panel.h"
#include "schedule/schedule_panel_rules.h"
#include "schedule/slot_grid_rules.h"
#include "services/api_client.h"
#include "services/toast_sink.h"
#include "ui/kit_widgets.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>

namespace SlotSheet {

namespace {

const QColor kDarkText(0x0C, 0x0C, 0x0E);

ControlLook tinted_look(SlotActions::Tone tone, bool filled)
{
    const QColor color = tone_color(tone);
    ControlLook look;
    if (filled) {
        look.normal = button_box(color, color, 2);
        look.hover = button_box(KitColor::lightened(color, 0.08), color, 2);
        look.pressed = button_box(KitColor::darkened(color, 0.08), color, 2);
        // Dark text as on the dark palette's bright tones; the light palette's tones are dark
        // themselves, and there white reads better.
        const QColor text = UIKit::contrast_ratio(kDarkText, color) >= UIKit::contrast_ratio(Qt::white, color)
            ? kDarkText
            : QColor(Qt::white);
        look.text = look.text_hover = look.text_pressed = look.text_focus = text;
    } else {
        look.normal = button_box(UIKit::SURFACE_ALT, color, 1);
        look.hover = button_box(KitColor::lightened(UIKit::SURFACE_ALT, 0.06), color, 1);
        look.pressed = button_box(KitColor::at_opacity(color, 0.18), color, 1);
        look.text = look.text_hover = look.text_pressed = look.text_focus = color;
    }
    // The kit's ring, drawn only while the keyboard moves through the buttons.
    look.focus = UIKit::_focus_box();
    look.disabled = button_box(UIKit::SURFACE, UIKit::BORDER, 1);
    look.text_disabled = UIKit::MUTED;
    look.font_size = 14;
    return look;
}

} // namespace

StyleRef button_box(const QColor &fill, const QColor &border, int width)
{
    auto box = std::make_shared<StyleBox>();
    box->fill = fill;
    box->border_color = border;
    box->border_width = width;
    box->set_radius(10);
    box->content_margin = QMargins(8, 8, 8, 8);
    return box;
}

QColor tone_color(SlotActions::Tone tone)
{
    switch (tone) {
    case SlotActions::Tone::Accent:
        return UIKit::ACCENT;
    case SlotActions::Tone::Muted:
        return UIKit::MUTED;
    case SlotActions::Tone::Success:
        return UIKit::SUCCESS;
    case SlotActions::Tone::Danger:
        return UIKit::DANGER;
    case SlotActions::Tone::Warning:
        return UIKit::WARNING;
    }
    return UIKit::ACCENT;
}

KitButton *tinted_button(const QString &text, SlotActions::Tone tone, bool filled)
{
    auto *button = new KitButton(text);
    button->setMinimumHeight(UIKit::px(44));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->set_look_recipe([tone, filled] { return tinted_look(tone, filled); });
    QObject::connect(button, &QAbstractButton::pressed, button, [button] { UIKit::animate_press(button); });
    return button;
}

QLabel *wrapped_muted(const QString &text, int size)
{
    QLabel *label = UIKit::muted(text, size);
    label->setWordWrap(true);
    return label;
}

KitButton *action_button(const SlotActions::Action &action)
{
    KitButton *button = tinted_button(action.title, action.tone, action.filled);
    button->set_word_wrap(true);
    button->setObjectName(QStringLiteral("ScheduleAction_") + action.id);
    button->setProperty(PanelDialogs::ACTION_MARK, true);
    button->setProperty(ACTION_ID_MARK, action.id);
    return button;
}

} // namespace SlotSheet

// --- the panel's sheet and the dispatch of its actions ---------------------------------------

namespace {

QCoro::Task<ApiOutcome> panel_gone()
{
    co_return ApiOutcome::failure(0, QStringLiteral("NETWORK_ERROR"), QStringLiteral("Сеть недоступна"));
}

} // namespace

SlotActions::Viewer SchedulePanel::_viewer() const
{
    return SlotActions::Viewer{mode_, self_id_, context_.clock.local_now()};
}

QList<SlotActions::Action> SchedulePanel::slot_actions(const QJsonObject &slot) const
{
    return SlotActions::actions_for(slot, _viewer());
}

void SchedulePanel::open_slot_sheet(const QJsonObject &slot)
{
    _show_slot_sheet(slot);
}

void SchedulePanel::_show_slot_sheet(const QJsonObject &slot)
{
    const QString state = SlotGridRules::slot_state(slot, mode_, self_id_);
    QWidget *body = dialogs_->begin_sheet(PanelRules::slot_when(slot), SlotActions::sheet_subtitle(slot, state));
    if (!body)
        return;
    QBoxLayout *column = UIKit::box_layout(body);
    const QList<SlotActions::Action> actions = slot_actions(slot);
    for (const SlotActions::Action &action : actions) {
        KitButton *button = SlotSheet::action_button(action);
        column->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, [this, id = action.id, slot] { _on_sheet_action(id, slot); });
    }
    const QString note = SlotActions::note_line(slot, mode_);
    if (!note.isEmpty()) {
        QLabel *label = SlotSheet::wrapped_muted(note);
        label->setObjectName(QStringLiteral("ScheduleSheetNote"));
        UIKit::set_text_color(label, UIKit::WARNING);
        column->addWidget(label);
    }
    const QString rating = SlotActions::rating_line(slot);
    if (!rating.isEmpty()) {
        QLabel *label = SlotSheet::wrapped_muted(rating);
        label->setObjectName(QStringLiteral("ScheduleSheetRating"));
        UIKit::set_text_color(label, UIKit::SUCCESS);
        column->addWidget(label);
    }
    if (actions.isEmpty()) {
        QLabel *hint = SlotSheet::wrapped_muted(SlotActions::sheet_hint(slot, _viewer(), state));
        hint->setObjectName(QStringLiteral("ScheduleSheetHint"));
        column->addWidget(hint);
    }
    dialogs_->add_button(QStringLiteral("Закрыть"), false, QStringLiteral("ScheduleSheetClose"));
}

void SchedulePanel::_on_sheet_action(const QString &action_id, const QJsonObject &slot)
{
    dialogs_->close_modal();
    using namespace SlotActions;
    if (action_id == ACTION_OPEN) {
        const QStringList place = PanelRules::slot_date_time(slot);
        if (place.size() < 2) {
            _toast(ToastKind::Warning, QStringLiteral("Не удалось определить дату и время слота"));
            return;
        }
        _start(_open_slots(place.at(0), {place.at(1)}));
    } else if (action_id == ACTION_REOPEN) {
        _start(_reopen_slot(slot));
    } else if (action_id == ACTION_CLOSE) {
        _start(_close_slot(slot));
    } else if (action_id == ACTION_ATTENDED) {
        _start(_mark_attendance(slot, true));
    } else if (action_id == ACTION_MISSED) {
        _start(_mark_attendance(slot, false));
    } else if (action_id == ACTION_CANCEL_LESSON) {
        const QString message =
            QStringLiteral("%1 · %2. Ученик увидит отмену в своём расписании и получит уведомление.")
                .arg(PanelRules::slot_when(slot), PanelRules::student_name(slot));
        QPointer<SchedulePanel> self(this);
        dialogs_->show_confirm(QStringLiteral("Отменить занятие?"), message, QStringLiteral("Отменить занятие"),
                               [self, slot] {
                                   if (self)
                                       self->_start(self->_close_slot(slot));
                               });
    } else if (action_id == ACTION_APPROVE) {
        _start(_approve_cancel(slot));
    } else if (action_id == ACTION_DECLINE) {
        _start(_decline_cancel(slot));
    } else if (action_id == ACTION_BOOK) {
        _start(_book_slot(slot));
    } else if (action_id == ACTION_CANCEL_REQUEST) {
        dialogs_->show_cancel_dialog(slot);
    } else if (action_id == ACTION_BOOK_ON_BEHALF) {
        show_book_on_behalf_dialog(slot);
    } else if (action_id == ACTION_UNBOOK_ON_BEHALF) {
        dialogs_->show_unbook_on_behalf_confirm(slot);
    } else if (action_id == ACTION_CALENDAR) {
        _start(_download_schedule());
    } else if (action_id == ACTION_NOTE) {
        dialogs_->show_note_dialog(slot);
    } else if (action_id == ACTION_RATE) {
        dialogs_->show_rating_dialog(slot);
    } else {
        _toast(ToastKind::Info, QStringLiteral("Действие недоступно"));
    }
}

QCoro::Task<> SchedulePanel::_download_schedule()
{
    QPointer<SchedulePanel> self(this);
    ScheduleDownloadLinks links;
    links.panel_slots = slots_;
    links.cache = cache_;
    links.api = context_.api;
    const SlotsCall call = SchedulePanelRules::slots_call(
        context_.clock, mode_, context_.role ? context_.role() : QString(), self_id_, teacher_id_);
    links.fetch_slots = [self, call]() -> QCoro::Task<ApiOutcome> {
        return self ? self->_api_get(call) : panel_gone();
    };
    links.present = [self] { return self && self->_in_tree(); };
    links.set_busy = [self](const QString &text) {
        if (self)
            UIKit::set_busy(self, !text.isEmpty(), text);
    };
    links.toasts = context_.toasts;
    links.role = context_.role ? context_.role() : QString();
    links.mode = mode_;
    links.target = export_target_;
    co_await ScheduleDownload::download_schedule(std::move(links));
}

void SchedulePanel::_connect_dialogs()
{
    connect(dialogs_, &PanelDialogs::cancel_requested, this,
            [this](const QJsonObject &slot, const QString &reason) { _start(_request_cancel(slot, reason)); });
    connect(dialogs_, &PanelDialogs::open_slots_requested, this,
            [this](const QString &date, const QStringList &times) { _start(_open_slots(date, times)); });
    connect(dialogs_, &PanelDialogs::book_on_behalf_requested, this,
            [this](const QJsonObject &slot, const QString &id, const QString &name) {
                _start(_book_on_behalf(slot, id, name));
            });
    connect(dialogs_, &PanelDialogs::unbook_on_behalf_requested, this,
            [this](const QJsonObject &slot) { _start(_unbook_on_behalf(slot)); });
    connect(dialogs_, &PanelDialogs::note_save_requested, this, [this](const QJsonObject &slot, const QString &note) {
        dialogs_->close_modal();
        _start(_save_note(slot, note));
    });
    connect(dialogs_, &PanelDialogs::feedback_requested, this,
            [this](const QString &slot_id, int rating, const QString &comment) {
                set_rating_draft(rating);
                if (_submit_feedback(slot_id, comment))
                    dialogs_->close_modal();
            });
}
