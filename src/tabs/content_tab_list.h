#pragma once

#include "tabs/content_tab_rules.h"

#include <QElapsedTimer>
#include <QFont>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class FocusRing;
class KitTween;
class QScrollArea;
class QTimer;

// One list of material or lesson cards as painted rows: a row is turned into its texts and
// laid out only when it is first painted or reached by the keys, and its height is kept for
// the width it was laid out at. Rows not laid out yet stand in with an estimated height, and
// a background pass lays them out a few at a time, so that neither opening a long list nor
// appending to it lays out every row in one go. When a row above the visible part changes
// height, the scroll area is moved by as much, so what the reader sees stays where it was.
//
// The buttons of a card (the link, "Изменить", "Удалить") are painted too: a tap presses the
// one under the finger, Tab and Backtab go through them card by card, Enter and Space press
// the one with the focus ring.
class ContentCardList : public QWidget {
    Q_OBJECT
public:
    enum class Action { Link, Edit, Delete };

    ContentCardList(QScrollArea *scroll, bool lessons, QWidget *parent = nullptr);
    ~ContentCardList() override;

    // The rows, in list order. Rows equal to the ones before keep their layout.
    void set_items(const QJsonArray &items, bool editable);
    int count() const { return int(rows_.size()); }
    QJsonObject item(int row) const;
    const ContentTabRules::Card &card(int row);
    // What a row shows, in reading order: title, chips, texts, then the buttons' captions.
    QStringList texts(int row);
    QList<Action> actions(int row);
    // In the list's coordinates; empty when the row has no such button.
    QRect action_rect(int row, Action action);
    QRect row_rect(int row);
    // The names of the row's chips ("StatusChip", "PendingChip").
    QStringList chip_names(int row);
    // How many rows are laid out at the present width (the rest are estimates).
    int laid_out_rows() const { return laid_out_; }
    // The focused button, when the list has the focus.
    std::optional<std::pair<int, Action>> focused_action() const;
    bool focus_ring_shown() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void action_triggered(int row, ContentCardList::Action action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Role { Text, Muted };
    struct Piece {
        QRect rect;
        QString text;
        int font_size = 16;
        bool bold = false;
        Role role = Role::Text;
    };
    struct ChipBox {
        QRect rect;
        ContentTabRules::CardChip chip;
    };
    struct ActionBox {
        Action action;
        QRect rect;
        QString text;
    };
    struct Layout {
        int height = 0;
        std::vector<Piece> pieces;
        std::vector<ChipBox> chips;
        std::vector<ActionBox> actions;
    };
    struct Row {
        QJsonObject item;
        std::optional<ContentTabRules::Card> card;
        std::optional<Layout> layout; // at width_
    };

    Layout _lay_out(const ContentTabRules::Card &card, int width) const;
    const Layout &_layout(int row);
    int _height(int row) const;
    int _estimate() const;
    void _update_offsets() const;
    int _row_at(int y) const;
    QRect _visible_rect() const;
    // Lays out the rows in sight, keeps the reader's place and updates the geometry.
    void _prepare_visible();
    // Keeps the row at the top in its place after heights changed; paints again when asked or
    // when that moved what is in sight.
    void _settle_heights(int anchor_row, int anchor_y, bool repaint);
    void _background_pass();
    void _start_entrance();
    double _row_opacity(int row) const;
    void _paint_row(QPainter &painter, int row, int top);
    std::optional<std::pair<int, Action>> _action_at(const QPoint &pos);
    void _focus_action(int row, int index);
    void _ensure_visible(const QRect &rect);
    QFont _font(int size, bool bold) const;

    QPointer<QScrollArea> scroll_;
    bool lessons_;
    bool editable_ = false;
    std::vector<Row> rows_;
    // The top of each row, and the list's height after the last; made again when a height
    // changed, from the layouts kept and the estimate for the rest.
    mutable std::vector<int> offsets_;
    mutable bool offsets_dirty_ = true;
    int width_ = 0;
    int laid_out_ = 0;
    int next_background_ = 0;
    QTimer *background_ = nullptr;
    // The press under way and the button with the keys.
    std::optional<std::pair<int, Action>> pressed_;
    std::optional<std::pair<int, Action>> hovered_;
    int focus_row_ = -1;
    int focus_index_ = 0;
    FocusRing *ring_ = nullptr;
    // The entrance of the rows: seconds since it began, each row a little later than the last.
    QPointer<KitTween> entrance_;
    double entrance_at_ = -1; // < 0: no entrance running
    bool entrance_pending_ = false;
};
