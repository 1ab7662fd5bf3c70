/*
 * Lays out a thin strip at the top of a layer and gates its visibility with a flag. Show requests,
 * whether from show_banner or from Qt, pass through setVisible, which lets them through just while
 * wanted_visible_ is set; hide_banner clears it. The strip is a KitPanel whose paint hook adds a
 * wider left edge. A press on the back button is passed on as back_requested, and the strip itself
 * stays up until hide_banner is called.
 */
#include "maintenance/maintenance_banner.h"

#include "maintenance/maintenance_clock.h"
#include "maintenance/maintenance_look.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/safe_area.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kSideInset = 10;
constexpr int kTopInset = 8;
constexpr int kBottomEdge = 66;
constexpr int kRadius = 12;
constexpr int kLeftBorder = 3;

// The strip's border is 55 % of the info colour over its own fill: mixed once, opaque, so the
// wider left edge and the thin ones meet without a seam.
QColor border_colour()
{
    return KitColor::mix(MaintenanceBanner::BG_COLOR, MaintenanceBanner::INFO_COLOR, 0.55);
}

StyleRef panel_style()
{
    auto box = std::make_shared<StyleBox>();
    box->fill = MaintenanceBanner::BG_COLOR;
    box->border_color = border_colour();
    box->border_width = 1;
    box->set_radius(kRadius);
    box->content_margin = QMargins(14, 6, 8, 6);
    box->shadow_color = KitColor::at_opacity(Qt::black, 0.35);
    box->shadow_size = 8;
    return box;
}

// The panel with its left border three times as wide as the others.
class BannerPanel final : public KitPanel {
public:
    BannerPanel() : KitPanel(panel_style()) { setObjectName(QStringLiteral("MaintenanceBannerPanel")); }

protected:
    void paint_box(QPainter &painter) override
    {
        // The base class paints its box first; the wide band then goes over the left edge.
        KitPanel::paint_box(painter);
        const QRectF box = box_rect();
        const double k = UIKit::scale_factor();
        QPainterPath outline;
        outline.addRoundedRect(box, kRadius * k, kRadius * k);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Without the clip the band would stick out as square corners past the rounded ones; save
        // and restore keep the clip from leaking into later painting.
        painter.setClipPath(outline);
        painter.fillRect(QRectF(box.left(), box.top(), kLeftBorder * k, box.height()), border_colour());
        painter.restore();
    }
};

} // namespace

MaintenanceBanner::MaintenanceBanner(QWidget *parent) : Layer(LAYER, parent)
{
    setObjectName(QString::fromLatin1(NAME));
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("MaintenanceBannerRoot"));
    new ParentFill(root);
    auto *stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    QWidget *frame =
        SafeArea::margin_container(QMargins(UIKit::px(kSideInset), UIKit::px(kTopInset), UIKit::px(kSideInset), 0));
    frame->setObjectName(QStringLiteral("MaintenanceBannerSafeArea"));
    stack->addWidget(frame);

    auto *panel = new BannerPanel;
    // 66 less the 8 of top inset makes a strip 58 logical px high.
    panel->setFixedHeight(UIKit::px(kBottomEdge - kTopInset));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UIKit::px(10));
    panel->column()->addLayout(row);

    auto *gear = new MaintenanceGear;
    gear->setObjectName(QStringLiteral("MaintenanceBannerGear"));
    gear->setFixedSize(UIKit::px(22), UIKit::px(22));
    // The hub takes the strip's own colour, so it looks like a hole through the gear.
    gear->setup(8, INFO_COLOR, BG_COLOR);
    row->addWidget(gear, 0, Qt::AlignVCenter);

    text_ = MaintenanceLook::label(BANNER_TEXT, 14, TEXT_COLOR);
    text_->setObjectName(QStringLiteral("MaintenanceBannerText"));
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(text_, 1);

    back_ = MaintenanceLook::button(BACK_TEXT, 14, 44);
    back_->setObjectName(QStringLiteral("MaintenanceBannerBack"));
    back_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    MaintenanceLook::set_text_only(back_, ACCENT_COLOR);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    connect(back_, &QPushButton::clicked, this, &MaintenanceBanner::back_requested);

    frame->layout()->addWidget(panel);
    static_cast<QVBoxLayout *>(frame->layout())->addStretch(1);
    SafeArea::watch_safe_area(root);
    add_panel(panel);
    hide();
}

void MaintenanceBanner::setVisible(bool visible)
{
    // QWidget::show comes here with true, so a show from outside while the flag is clear turns
    // into a hide.
    Layer::setVisible(visible && wanted_visible_);
}

void MaintenanceBanner::show_banner()
{
    // Off the host the request is dropped, not remembered: the flag stays as it was, and adding
    // the banner later does not bring it out.
    if (!LayerHost::in_tree(this))
        return;
    // Set before show, or setVisible would turn the call into a hide.
    wanted_visible_ = true;
    show();
}

void MaintenanceBanner::hide_banner()
{
    wanted_visible_ = false;
    hide();
}

QString MaintenanceBanner::banner_text() const
{
    return text_ ? text_->text() : QString();
}

QString MaintenanceBanner::back_text() const
{
    return back_ ? back_->text() : QString();
}
