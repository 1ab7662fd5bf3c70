/*
 * Shows a sequence of slides on one card and ends it exactly once. The constructor builds the
 * widgets empty, and _show_slide then fills them from the slide at index_. Moves by button or by
 * go_to change index_ and fill the same widgets again, while the dots are made anew. The skip
 * button, the back keys and a step past the last slide all meet in _finish, where finished_ guards
 * against a second run. The card's width limits follow the overlay's width through resizeEvent.
 */
#include "onboarding/onboarding_overlay.h"

#include "app/screen_registry.h"
#include "main/main_shell.h"
#include "services/app_services.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "ui/kit_widgets.h"
#include "ui/safe_area.h"
#include "ui/stacking_row.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Unscaled sizes: _rebuild_dots passes the width and height through UIKit::px before use.
constexpr int DOT_SIZE = 8;
constexpr int DOT_CURRENT_WIDTH = 20;
constexpr int DOT_RADIUS = 4;

// The label arrives without a parent; it gets one when the caller adds the result to a layout.
QLabel *centred_label(const QString &name, QLabel *label)
{
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return UIKit::wrap(label);
}

} // namespace

OnboardingOverlay::OnboardingOverlay(const QString &role, SettingsStore *settings, QWidget *parent)
    : Layer(LAYER, parent), settings_(settings), slides_(OnboardingSlides::build_slides(role))
{
    setObjectName(QStringLiteral("OnboardingOverlay"));
    set_input(Input::Block);
    // The back keys leave the tour as its skip button does.
    hold_keys([this] { skip(); });
    UIKit::apply_theme(this);
    // The order matters: _show_slide returns early while glyph_ is null, so run before _build it
    // would leave the card blank, and animate_in needs the root_ that _build sets.
    _build();
    _show_slide();
    UIKit::animate_in(root_);
}

void OnboardingOverlay::_build()
{
    const Cover cover = build_cover(QStringLiteral("Onboarding"), DIM_ALPHA, UIKit::px(UIKit::PADDING));
    root_ = cover.root;
    QWidget *area = cover.area;

    auto *center = new QWidget(area);
    center->setObjectName(QStringLiteral("OnboardingCenter"));
    area->layout()->addWidget(center);
    auto *centring = new QVBoxLayout(center);
    centring->setContentsMargins(0, 0, 0, 0);

    KitPanel *card = UIKit::card();
    card_ = card;
    card->setObjectName(QStringLiteral("OnboardingCard"));
    // Sets the limits from the width known now; resizeEvent repeats this whenever the overlay
    // changes size.
    _fit_card();
    // The alignment keeps the card at its own size in the middle instead of stretching it over the
    // whole cell.
    centring->addWidget(card, 0, Qt::AlignCenter);

    auto *box = new QWidget(card);
    box->setObjectName(QStringLiteral("OnboardingBox"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UIKit::px(14));
    card->column()->addWidget(box);

    // The glyph, title and text start empty; _show_slide writes them.
    glyph_ = centred_label(QStringLiteral("OnboardingGlyph"), UIKit::label(QString()));
    glyph_->setFont(UIKit::font(40));
    UIKit::set_text_color(glyph_, UIKit::ACCENT);
    column->addWidget(glyph_);
    title_ = centred_label(QStringLiteral("OnboardingTitle"), UIKit::title(QString()));
    column->addWidget(title_);
    text_ = centred_label(QStringLiteral("OnboardingText"), UIKit::muted(QString(), UIKit::BODY_FONT_SIZE));
    column->addWidget(text_);

    dots_ = new QWidget(box);
    dots_->setObjectName(QStringLiteral("OnboardingDots"));
    auto *dots_row = new QHBoxLayout(dots_);
    dots_row->setContentsMargins(0, 0, 0, 0);
    dots_row->setSpacing(UIKit::px(8));
    column->addWidget(dots_, 0, Qt::AlignHCenter);

    auto *actions = new QWidget(box);
    actions->setObjectName(QStringLiteral("OnboardingActions"));
    // Side by side while both captions fit, else one below the other.
    auto *actions_row = new StackingRow(actions, UIKit::px(10));
    skip_ = UIKit::button(QStringLiteral("Пропустить"));
    skip_->setObjectName(QStringLiteral("OnboardingSkip"));
    next_ = UIKit::button(QStringLiteral("Далее"), true);
    next_->setObjectName(QStringLiteral("OnboardingNext"));
    actions_row->addWidget(skip_);
    actions_row->addWidget(next_);
    column->addWidget(actions);

    // Both buttons stay connected while the overlay fades, so the finished_ checks are what make
    // late clicks harmless.
    connect(skip_, &QPushButton::clicked, this, &OnboardingOverlay::skip);
    connect(next_, &QPushButton::clicked, this, &OnboardingOverlay::next_slide);

    SafeArea::watch_safe_area(root_);
}

void OnboardingOverlay::register_screen(ScreenRegistry &registry)
{
    // The role is read when the registry makes the screen, not at registration, so the slides
    // match the session of that moment.
    registry.add(MainShell::ONBOARDING_LAYOUT, [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        return new OnboardingOverlay(services.session().role(), &services.settings());
    });
}

int OnboardingOverlay::slide_count() const
{
    return int(slides_.size());
}

void OnboardingOverlay::go_to(int index)
{
    // Out-of-range indexes are clamped: with 8 slides, 20 becomes 7 and -3 becomes 0. The inner
    // max keeps the upper bound at 0 for an empty list, as std::clamp needs a range that is not
    // reversed.
    index_ = std::clamp(index, 0, std::max(0, slide_count() - 1));
    _show_slide();
}

void OnboardingOverlay::next_slide()
{
    if (finished_)
        return;
    // With 8 slides, index 7 finishes and index 6 moves on. An empty list gives 0 >= -1 and
    // finishes at once.
    if (index_ >= slide_count() - 1) {
        _finish();
        return;
    }
    go_to(index_ + 1);
}

void OnboardingOverlay::skip()
{
    _finish();
}

void OnboardingOverlay::_show_slide()
{
    // Covers an empty slide list, where at(index_) would be out of range, and a call before the
    // widgets exist.
    if (slides_.isEmpty() || !glyph_)
        return;
    const OnboardingSlides::Slide &slide = slides_.at(index_);
    glyph_->setText(slide.glyph.isEmpty() ? QStringLiteral("•") : slide.glyph);
    title_->setText(slide.title);
    text_->setText(slide.text);
    // Set on every change, since go_to can also move back from the last slide and must restore the
    // ordinary caption.
    next_->setText(index_ == slide_count() - 1 ? QStringLiteral("Начать") : QStringLiteral("Далее"));
    _rebuild_dots();
}

void OnboardingOverlay::_rebuild_dots()
{
    // The cast is unchecked and relies on _build having given dots_ a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(dots_->layout());
    // The dots take no input, so no event of theirs can be running: they go at once.
    qDeleteAll(dots_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // One dot for each slide. At index 2 of 8, the third is 20 wide in the accent colour and the
    // other seven are 8 wide, before scaling.
    for (int i = 0; i < slide_count(); ++i) {
        const bool current = i == index_;
        auto *dot = new KitPanel(UIKit::_flat_box(current ? UIKit::ACCENT : UIKit::BORDER, DOT_RADIUS), dots_);
        dot->setObjectName(QStringLiteral("Dot%1").arg(i));
        dot->setFixedSize(UIKit::px(current ? DOT_CURRENT_WIDTH : DOT_SIZE), UIKit::px(DOT_SIZE));
        // Upholds the rule that lets the dots be deleted directly above: no mouse event is ever
        // delivered to them.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(dot);
    }
}

void OnboardingOverlay::_finish()
{
    if (finished_)
        return;
    // Set before the signal, so a slot that calls skip() or next_slide() returns at once instead
    // of finishing again.
    finished_ = true;
    // Stored ahead of the signal, so a directly connected slot already finds the flag set.
    if (settings_)
        settings_->set_onboarding_done(true);
    // Emitted before the fade starts, so listeners do not wait for the animation.
    emit finished();
    fade_out_and_release(root_, FADE_SECONDS);
}

// At least CARD_MIN_WIDTH wide, but never wider than the room inside the margins: a large UI
// scale on a narrow phone would otherwise push the card past the edge of the screen.
void OnboardingOverlay::_fit_card()
{
    if (!card_)
        return;
    const int room = width() - 2 * UIKit::px(UIKit::PADDING);
    const int wanted = UIKit::px(CARD_MIN_WIDTH);
    // The minimum yields to the room. If 320 scales to 480 and the room is 400, both limits become
    // 400; with a room of 1000 they are 480 and 1000. A room of zero or less gives no usable
    // limit, so the maximum is lifted.
    card_->setMinimumWidth(room > 0 ? std::min(wanted, room) : wanted);
    card_->setMaximumWidth(room > 0 ? room : QWIDGETSIZE_MAX);
}

void OnboardingOverlay::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first; the card is then fitted to the new width().
    Layer::resizeEvent(event);
    _fit_card();
}
