/*
 * Builds the authors page: a fixed header above a scrolled column of credit cards, an advert
 * block, a mail button and a hint with the support address. The texts come from AuthorsRules,
 * while the system service and the advert button's maker arrive in the context, which the
 * registered factory fills from the app's services. Everything is built once in the constructor;
 * after that only a press on the mail button changes the page, and only when the mail link could
 * not be opened.
 */
#include "authors/authors_tab.h"

#include "ads/ads_button.h"
#include "app/screen_registry.h"
#include "authors/authors_rules.h"
#include "platform/system_services.h"
#include "services/app_services.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/stacking_row.h"
#include "ui/ui_kit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int BADGE_SIZE = 44;
// Each card starts 0.05 later than the one before, up to the limit: index 3 waits 0.15, and the
// limit of 0.3 would be reached at index 6.
constexpr double CARD_DELAY_STEP = 0.05;
constexpr double CARD_DELAY_MAX = 0.3;

QLabel *wrapped(QLabel *label, const QString &name)
{
    label->setObjectName(name);
    return UIKit::wrap(label);
}

// Fill and edge are the same accent at different opacity, 14% and 55%, so the card shows through
// the badge. A new box is made on each call, so changing one badge's style does not touch another.
StyleRef badge_style()
{
    auto box = std::make_shared<StyleBox>();
    QColor fill = UIKit::ACCENT;
    fill.setAlphaF(0.14f);
    QColor edge = UIKit::ACCENT;
    edge.setAlphaF(0.55f);
    box->fill = fill;
    box->border_color = edge;
    box->border_width = 1;
    box->set_radius(BADGE_SIZE / 2);
    box->anti_aliased = true;
    return box;
}

} // namespace

// The context is moved into its member before the body runs, which _build() relies on: it calls
// the advert button's maker straight away.
AuthorsTab::AuthorsTab(AuthorsContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("AuthorsTab"));
    UIKit::apply_theme(this);
    _build();
}

void AuthorsTab::register_screen(ScreenRegistry &registry)
{
    registry.add(Screens::AUTHORS, [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        ToastSink *toasts = &screen.toasts;
        AuthorsContext context;
        context.system = &services.system();
        // Capturing services by reference binds to the AppServices object itself, not to the local
        // name, so the maker stays valid after this factory returns. The services and the toast
        // sink have to outlive the tab.
        context.make_ads_button = [&services, toasts]() -> QWidget * { return new AdsButton(services.ads(), toasts); };
        return new AuthorsTab(std::move(context));
    });
}

QString AuthorsTab::mail_url()
{
    return AuthorsRules::mail_url();
}

int AuthorsTab::authors_count() const
{
    return int(AuthorsRules::credits().size());
}

void AuthorsTab::_build()
{
    // The background is not put into the layout. As the first child it lies below the siblings
    // added after it, so it has to be created before the header and the scroll area.
    QWidget *background = UIKit::gradient_bg();
    background->setParent(this);

    auto *column = new QVBoxLayout(this);
    const int margin = UIKit::px(12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(UIKit::px(12));

    KitPanel *header = UIKit::card();
    header->setObjectName(QStringLiteral("AuthorsHeader"));
    header->column()->setSpacing(UIKit::px(4));
    header->column()->addWidget(wrapped(UIKit::title(QStringLiteral("Авторы")), QStringLiteral("AuthorsTitle")));
    header->column()->addWidget(
        wrapped(UIKit::muted(QStringLiteral("Проект сделали ученики, инструкторы и разработчики, которым не всё "
                                            "равно, как учат водить в нашей автошколе."),
                             13),
                QStringLiteral("AuthorsSubtitle")));
    // Added outside the scroll area, so the title stays in place while the cards move.
    column->addWidget(header);

    QScrollArea *scroll = UIKit::scroll();
    // Kept, like mail_hint_ below, because _on_mail_pressed() needs both to bring the hint into
    // view.
    scroll_ = scroll;
    scroll->setObjectName(QStringLiteral("AuthorsScroll"));
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(UIKit::px(12));
    for (int i = 0; i < authors_count(); ++i)
        rows->addWidget(_credit_card(i, content));
    rows->addWidget(_ads_block(content));

    KitButton *mail = UIKit::button(QStringLiteral("Написать нам"), true);
    mail->setObjectName(QStringLiteral("MailButton"));
    mail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(mail, &QPushButton::clicked, this, &AuthorsTab::_on_mail_pressed);
    rows->addWidget(mail);
    mail_hint_ = wrapped(UIKit::muted(QStringLiteral("Почта: %1").arg(AuthorsRules::SUPPORT_EMAIL), 13),
                         QStringLiteral("MailHint"));
    rows->addWidget(mail_hint_);
    rows->addStretch(1);
    // The scroll area owns the content from here on, and with it the cards, the advert block and
    // the mail widgets.
    scroll->setWidget(content);
    UIKit::attach_touch_scroll(scroll);
    // The stretch gives the scroll area all the height the header leaves.
    column->addWidget(scroll, 1);
}

// The index must lie within credits(), since at() does not tolerate one outside the list. It also
// numbers the object name, so the first card is "AuthorCard0", and sets the animation delay.
QWidget *AuthorsTab::_credit_card(int index, QWidget *parent)
{
    const AuthorsRules::Credit &credit = AuthorsRules::credits().at(index);
    KitPanel *card = UIKit::card();
    card->setParent(parent);
    card->setObjectName(QStringLiteral("AuthorCard%1").arg(index));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The badge goes over the texts where a word of them would not fit beside it.
    auto *row_widget = new QWidget(card);
    auto *row = new StackingRow(row_widget, UIKit::px(12));
    // The rest of the width goes to whichever widget is added last, so the badge has to be added
    // before the texts.
    row->set_last_takes_rest(true);
    card->column()->addWidget(row_widget);

    auto *badge = new KitPanel(badge_style(), card);
    badge->setObjectName(QStringLiteral("Badge"));
    badge->setFixedSize(UIKit::px(BADGE_SIZE), UIKit::px(BADGE_SIZE));
    badge->column()->setContentsMargins(0, 0, 0, 0);
    // A credit without a glyph gets a bullet, so the badge is never blank.
    QLabel *glyph = UIKit::label(credit.glyph.isEmpty() ? QStringLiteral("•") : credit.glyph);
    glyph->setObjectName(QStringLiteral("Glyph"));
    glyph->setFont(UIKit::font(18));
    UIKit::set_text_color(glyph, UIKit::ACCENT);
    glyph->setAlignment(Qt::AlignCenter);
    badge->column()->addWidget(glyph, 1);
    row->addWidget(badge);
    // Keeps the badge level with the name when the texts beside it run over several lines.
    row->setAlignment(badge, Qt::AlignLeft | Qt::AlignTop);

    auto *texts = new QWidget(row_widget);
    auto *lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(UIKit::px(4));
    QLabel *name = wrapped(UIKit::label(credit.name), QStringLiteral("Name"));
    name->setFont(UIKit::font(17));
    lines->addWidget(name);
    lines->addWidget(wrapped(UIKit::muted(credit.role, 14), QStringLiteral("Role")));
    // An empty or blank contact gets no label at all, as an empty one would still take up a line
    // and its spacing.
    if (!credit.contact.trimmed().isEmpty()) {
        QLabel *contact = wrapped(UIKit::label(credit.contact), QStringLiteral("Contact"));
        contact->setFont(UIKit::font(13));
        UIKit::set_text_color(contact, UIKit::ACCENT_INFO);
        lines->addWidget(contact);
    }
    row->addWidget(texts);

    UIKit::animate_in(card, std::min(CARD_DELAY_STEP * index, CARD_DELAY_MAX));
    return card;
}

// Works without adverts too: with no maker set, or one that returns null, the block holds just the
// caption and ads_button_ is left untouched.
QWidget *AuthorsTab::_ads_block(QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("AdsBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UIKit::px(6));
    // Only a button is kept; whatever else the maker gives back is freed.
    if (context_.make_ads_button) {
        QWidget *made = context_.make_ads_button();
        if (auto *button = qobject_cast<QAbstractButton *>(made)) {
            button->setObjectName(QStringLiteral("AdsButton"));
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The advert label is long for a phone's width: it wraps rather than being cut.
            if (auto *kit = qobject_cast<KitButton *>(button))
                kit->set_word_wrap(true);
            layout->addWidget(button);
            ads_button_ = button;
        } else {
            // Nothing else holds this widget, so it would leak otherwise. Deleting null, when the
            // maker returned nothing, does nothing.
            delete made;
        }
    }
    layout->addWidget(wrapped(UIKit::muted(AuthorsRules::ADS_CAPTION, 12), QStringLiteral("AdsCaption")));
    return block;
}

void AuthorsTab::_on_mail_pressed()
{
    // The link is already percent-encoded, so it goes through fromEncoded(), which takes the
    // escapes as they are. Strict mode makes a malformed link an invalid URL instead of repairing
    // it. A missing system service counts as a failure to open and leads to the hint.
    const bool opened =
        context_.system && context_.system->open_url(QUrl::fromEncoded(mail_url().toUtf8(), QUrl::StrictMode));
    if (!opened && mail_hint_) {
        // The text is replaced before scrolling because the new sentence can wrap to more lines
        // and change the label's height. After a successful opening the hint is left as it is.
        mail_hint_->setText(AuthorsRules::MAIL_FAILED_FORMAT.arg(AuthorsRules::SUPPORT_EMAIL));
        // The address to write to is the whole point of the hint: it must not stay below the fold.
        UIKit::scroll_into_view(scroll_, mail_hint_, this);
    }
}
