#pragma once

#include "chat/chat_list_rules.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class ChatListModel;
class FocusRing;
class KitTween;
class QPainter;

// A list of rows painted by one widget. Each row's height is measured once and kept, with the
// running tops beside it, so a paint touches only the rows in view, a change of one row
// measures only that row and a tap finds its row by a binary search. It lies in a scroll
// area's content column and keeps its own height at the sum of the rows.
class PaintedRows : public QWidget {
    Q_OBJECT
public:
    static constexpr double ROW_GAP = 8; // UI px below each row
    static constexpr double STAGGER_SECONDS = 0.05;
    static constexpr double STAGGER_MAX_SECONDS = 0.4;

    // `press` is the last press, shared with the other lists of the screen.
    PaintedRows(TapPress *press, QWidget *parent = nullptr);
    ~PaintedRows() override;

    int row_count() const { return int(heights_.size()); }
    QRect row_rect(int index) const;
    int row_at(int y) const;
    int current() const { return current_; }
    // How many rows the last paint drew, for tests that check a paint stays in view.
    int painted_rows() const { return painted_rows_; }
    // Seconds since the rows came in, for their entrance; at or past the end all are whole.
    double entrance_elapsed() const { return entrance_; }

    // The rows are all new: measure them all and let them come in one after another.
    void reset_rows();
    // One row changed in place: measure and repaint that one.
    void update_row(int index);

signals:
    void row_tapped(int index);

protected:
    virtual int count() const = 0;
    virtual int measure(int index, int width) const = 0;
    virtual bool width_matters() const { return false; }
    virtual void paint_row(QPainter &painter, int index, const QRect &card) const = 0;
    virtual QString key_of(int index) const = 0;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // The card every row is painted on, with the keyboard's ring on the current row.
    void paint_card(QPainter &painter, const QRect &card, bool current) const;

private:
    void _measure_all();
    void _retop(int from);
    void _set_current(int index);

    TapPress *press_;
    QList<int> heights_;
    QList<int> tops_;
    int measured_width_ = -1;
    int current_ = -1;
    int painted_rows_ = 0;
    double entrance_ = 1.0;
    KitTween *tween_ = nullptr;
    FocusRing *ring_ = nullptr;
};

// The chat rows: the peer's name and role, presence, the last message, its time and the
// unread chip with the bar along the right edge.
class ChatRowsView final : public PaintedRows {
    Q_OBJECT
public:
    ChatRowsView(const ChatListModel &model, TapPress *press, QWidget *parent = nullptr);
    // The model's row shown at a position of the list.
    int model_row(int index) const;
    int index_of_row(int model_row) const;

protected:
    int count() const override;
    int measure(int index, int width) const override;
    void paint_row(QPainter &painter, int index, const QRect &card) const override;
    QString key_of(int index) const override;

private:
    const ChatListModel &model_;
};

// The peers layer's rows: the person's name and role over as many lines as it takes, and "›".
class PeerRowsView final : public PaintedRows {
    Q_OBJECT
public:
    PeerRowsView(const ChatListModel &model, TapPress *press, QWidget *parent = nullptr);

protected:
    int count() const override;
    int measure(int index, int width) const override;
    bool width_matters() const override { return true; }
    void paint_row(QPainter &painter, int index, const QRect &card) const override;
    QString key_of(int index) const override;

private:
    const ChatListModel &model_;
};
