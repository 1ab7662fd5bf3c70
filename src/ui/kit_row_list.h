#pragma once

#include "ui/kit_theme.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class FocusRing;
class QScrollArea;
class QTimer;

// A column of rows painted by one widget, for lists that can run to thousands of rows inside a
// scroll area's content: each row a caption over an optional chip and note, and a line of the
// kit's buttons side by side. A row is read from its source and measured only when it comes into
// sight, is reached by the keys, or by a background pass a few milliseconds a turn; its height is
// kept for the width and scale it was measured at (and, through a memo, across lists made again
// with the same rows). Rows not measured yet stand in with the height of the first one, so that
// neither a show nor an append lays out every row at once; when a row above the visible part
// changes height, the scroll area moves by as much, so what the reader sees stays where it was.
//
// Buttons whose longest caption word would not fit their share of the line go one above the
// other, each the whole width. The buttons are painted as the kit's buttons are (the look of each state, the focus ring only
// after keyboard travel): a tap or a click presses the one under it, Tab and Backtab go through
// them row by row and then on out of the list, the arrows go to the same button a row up or down,
// Enter and Space press the one with the ring. The back keys go on to the screen.
class KitRowList : public QWidget {
    Q_OBJECT
public:
    // One kind of button the rows may carry, by its index in the list's kinds.
    struct ButtonKind {
        QString text;
        QString name; // the button's node name, for tests and the accessible description
        std::function<ControlLook()> look; // from the palette in force; empty: the theme's button
        int min_height = 50; // logical px
        bool bold = false;
    };
    struct Row {
        QString caption;
        QString chip; // "" for none
        QColor chip_color;
        QString note; // "" for none
        QList<int> buttons; // kinds, left to right, sharing the width evenly
    };
    using Source = std::function<Row(int index)>;

    // Heights measured by width, scale and what a row shows; a list made again over the same
    // rows (a redraw) takes them instead of measuring.
    class HeightMemo {
    public:
        int find(const QString &key, int width, double scale) const;
        void keep(const QString &key, int width, double scale, int height);

    private:
        QHash<QString, int> heights_;
    };

    explicit KitRowList(QList<ButtonKind> kinds, QWidget *parent = nullptr);
    ~KitRowList() override;

    // All rows new: every height forgotten (except what the memo holds).
    void set_rows(int count, Source source);
    // One row at the end: only it is measured.
    void append_row();
    // One row changed in place: only it is measured again.
    void update_row(int index);
    void set_memo(std::shared_ptr<HeightMemo> memo) { memo_ = std::move(memo); }

    int count() const { return int(heights_.size()); }
    Row row(int index) const;
    // In the list's coordinates; the rect of a button measures its row.
    QRect row_rect(int index);
    QRect button_rect(int index, int button);
    // How many rows are measured at the present width, and how many the last paint drew.
    int measured_rows() const { return measured_; }
    // Rows laid out to learn their height since the list was made (the memo's heights excluded).
    int measure_count() const { return measures_; }
    int painted_rows() const { return painted_; }
    // The row and the place among its buttons that hold the keys' focus, -1 when none.
    int focus_row() const { return focus_row_; }
    int focus_button() const { return focus_button_; }
    bool focus_ring_shown() const;
    // The node name of a row's button ("" when the row has none there).
    QString button_name(int index, int button) const;
    // "Подтвердить: <the row's caption>".
    QString accessible_text(int index, int button) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A button pressed by a tap, a click or a key: the row and the button's place in the row.
    void triggered(int index, int button);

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
    bool focusNextPrevChild(bool next) override;

private:
    struct Boxes {
        QRect caption, chip, note;
        std::vector<QRect> buttons;
        int height = 0;
    };
    struct Metrics;
    const Metrics &_metrics() const;
    Boxes _lay_out(const Row &row, int width) const;
    ControlLook _look(const ButtonKind &kind) const;
    int _button_height(const ButtonKind &kind, int width) const;
    bool _fit_side_by_side(const QList<int> &kinds, int each) const;
    static QString _memo_key(const Row &row);
    // Measures the row if it is not yet; true when its height changed.
    bool _measure(int index);
    void _forget_heights();
    // Takes a new width or scale; true when it was one, and every height was forgotten.
    bool _follow_width();
    void _retop(int from);
    // Measures the rows from `first` down to `bottom`; the first whose height changed, or count().
    int _measure_span(int first, int bottom);
    QRect _seen() const;
    void _measure_in_sight();
    void _background_pass();
    void _settle(int first_changed);
    int _row_at(int y) const;
    std::pair<int, int> _button_at(const QPoint &pos);
    void _focus(int index, int button);
    void _announce();
    QScrollArea *_scroll() const;
    void _paint_button(QPainter &painter, const ButtonKind &kind, const QRect &rect, bool pressed, bool hovered,
                       bool focused) const;

    QList<ButtonKind> kinds_;
    Source source_;
    std::shared_ptr<HeightMemo> memo_;
    // Heights at width_ and scale_ (-1: not measured), and the running tops; tops_ has one more
    // entry than the rows, the whole height.
    std::vector<int> heights_;
    std::vector<int> tops_;
    int width_ = -1;
    double scale_ = -1;
    int estimate_ = 0;
    int measured_ = 0;
    int measures_ = 0;
    int painted_ = 0;
    int next_unmeasured_ = 0;
    QTimer *background_ = nullptr;
    std::pair<int, int> pressed_{-1, -1};
    std::pair<int, int> hovered_{-1, -1};
    int focus_row_ = -1;
    int focus_button_ = 0;
    FocusRing *ring_ = nullptr;
};
