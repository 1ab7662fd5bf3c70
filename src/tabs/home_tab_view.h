#pragma once

#include "ui/focus_ring.h"
#include "ui/kit_widgets.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class KitButton;
class QLabel;
class QScrollArea;
class QWidget;

// One material of the list: its title and summary on a card. It asks for the material's view on
// a tap, and on Enter or Space once Tab has reached it, wearing the kit's focus ring then.
class MaterialCard : public KitPanel {
    Q_OBJECT
public:
    explicit MaterialCard(const QJsonObject &material, QWidget *parent = nullptr);
    QJsonObject material() const { return material_; }
    // The ring is for keyboard travel, as on the kit's buttons; the focus a tap gives shows none.
    bool focus_visible() const { return ring_->visible(); }

signals:
    void open_requested(const QJsonObject &material);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paint_box(QPainter &painter) override;

private:
    QJsonObject material_;
    FocusRing *ring_;
};

// The home section's widgets, built from the kit; the section wires them.
namespace HomeTabView {

struct Frame {
    QLabel *summary = nullptr;
    KitButton *refresh = nullptr;
    KitButton *download = nullptr;
    QLabel *status = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QList<KitButton *> actions; // "Слоты", "Билеты", "Чат", "Помощь"
    QWidget *upcoming = nullptr; // the column inside the card
    QWidget *materials = nullptr;
};
Frame build_frame(QWidget *root);

// Frees every child of a card's column.
void clear(QWidget *column);
QWidget *upcoming_row(const QString &time_label, const QString &title, const QString &detail);
MaterialCard *material_card(const QJsonObject &material);

} // namespace HomeTabView
