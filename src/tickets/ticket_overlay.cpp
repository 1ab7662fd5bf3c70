#include "tickets/ticket_overlay.h"

#include "tickets/ticket_view_rules.h"
#include "tickets/ticket_widgets.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTickets, "zorvel.tickets")

using TicketWidgets::named;

TicketOverlay::TicketOverlay(Clock &clock, std::unique_ptr<TicketStore> store, QWidget *owner, const char *name)
    : Layer(LAYER), clock_(clock), store_(std::move(store)), owner_(owner)
{
    setObjectName(QString::fromLatin1(name));
    set_input(Input::Block);
    setFocusPolicy(Qt::StrongFocus);
    if (!store_)
        store_ = std::make_unique<TicketStore>();
    run_clock_ = new RunClock(clock_, this);
    connect(run_clock_, &RunClock::seconds_changed, this,
            [this](qint64 seconds) { clock_label_->setText(TicketViewRules::clock_text(seconds)); });
}

TicketOverlay::~TicketOverlay() = default;

QVBoxLayout *TicketOverlay::build_frame(const QString &prefix, const QString &title)
{
    UIKit::apply_theme(this);
    auto *background = UIKit::gradient_bg();
    background->setParent(this);
    auto *root = new QVBoxLayout(this);
    root->setSpacing(UIKit::px(10));
    // The style's own edge, through the scale as every other size.
    root->setContentsMargins(UIKit::px(9), UIKit::px(9), UIKit::px(9), UIKit::px(9));
    UIKit::watch_safe_area(this);

    auto *header = new QHBoxLayout;
    header->setSpacing(UIKit::px(10));
    KitButton *back = named(UIKit::icon_button(QStringLiteral("←"), BACK_HINT), prefix + QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, &TicketOverlay::go_back);
    header->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(UIKit::px(2));
    title_ = UIKit::wrap(named(UIKit::title(title), prefix + QStringLiteral("Title")));
    subtitle_ = UIKit::wrap(named(UIKit::muted(QString()), prefix + QStringLiteral("Subtitle")));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    clock_label_ = named(UIKit::title(TicketViewRules::clock_text(0)), prefix + QStringLiteral("Clock"));
    clock_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(clock_label_, 0, Qt::AlignTop);
    root->addLayout(header);
    return root;
}

void TicketOverlay::add_content(QVBoxLayout *root, const QString &prefix)
{
    content_ = named(UIKit::vbox(12), prefix + QStringLiteral("Content"));
    scroll_ = TicketWidgets::top_scroll(content_, prefix + QStringLiteral("Scroll"));
    root->addWidget(scroll_, 1);
}

void TicketOverlay::join_owner()
{
    hide();
    if (LayerHost *host = LayerHost::of(owner_)) {
        host->add_layer(this);
    } else if (owner_) {
        // A window without layers: the overlay lies over its owner instead of opening a window.
        setParent(owner_);
        new ParentFill(this);
    }
    if (owner_) {
        owner_->installEventFilter(this);
        connect(owner_, &QObject::destroyed, this, [this] {
            run_clock_->stop();
            release();
        });
    }
    follow_owner();
}

void TicketOverlay::open_overlay()
{
    open_ = true;
    follow_owner();
}

void TicketOverlay::close_overlay()
{
    run_clock_->stop();
    open_ = false;
    UIKit::hand_focus_back(this, owner_);
    hide();
    emit closed();
}

void TicketOverlay::follow_owner()
{
    // Shown as far as the owner's window goes: the window itself may not be on screen yet.
    const bool wanted = open_ && (!owner_ || owner_->isVisibleTo(owner_->window()));
    if (wanted == !isHidden())
        return;
    setVisible(wanted);
    // Frames only while the overlay is seen; coming back counts the whole gap at once, so the
    // run's clock goes on meanwhile.
    run_clock_->set_seen(wanted);
    if (wanted) {
        raise();
        setFocus(Qt::OtherFocusReason);
    }
}

bool TicketOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, &TicketOverlay::follow_owner);
    return Layer::eventFilter(watched, event);
}

bool TicketOverlay::focusNextPrevChild(bool next)
{
    // The list under the overlay is out of reach while the overlay is up.
    return UIKit::focus_next_within(this, next) || Layer::focusNextPrevChild(next);
}

void TicketOverlay::clear_content()
{
    // A button of the old content that held the focus (one the learner clicked) goes with it;
    // the keys then stay with the overlay rather than with the window or a control of its own.
    UIKit::hand_focus_back(content_, this);
    UIKit::clear_content(content_);
    answer_buttons_.clear();
}

QBoxLayout *TicketOverlay::content_layout() const
{
    return UIKit::box_layout(content_);
}

void TicketOverlay::show_missing_card(const QString &prefix, const QString &text)
{
    clear_content();
    QLabel *message = UIKit::wrap(named(UIKit::label(text), prefix + QStringLiteral("MissingText")));
    KitButton *leave = named(UIKit::button(BACK_HINT), prefix + QStringLiteral("MissingBack"));
    connect(leave, &QAbstractButton::clicked, this, &TicketOverlay::go_back);
    QWidget *card = TicketWidgets::card_of({message, leave}, prefix + QStringLiteral("Missing"));
    content_layout()->addWidget(card);
    UIKit::animate_in(card);
}

void TicketOverlay::scroll_to_top()
{
    scroll_->verticalScrollBar()->setValue(0);
}

QImage TicketOverlay::question_image(const QJsonObject &question)
{
    const QString path = TicketStore::question_image_path(question);
    if (path.isEmpty())
        return {};
    const auto cached = pictures_.constFind(path);
    if (cached != pictures_.constEnd())
        return *cached;
    const QString file = TicketPicture::package_path(path);
    QImage image;
    if (!QFile::exists(file))
        qCWarning(lcTickets, "TicketStore: нет картинки %s", qUtf8Printable(path));
    else
        image = QImage(file);
    pictures_.insert(path, image);
    return image;
}
