#pragma once

// Kit widgets for the theme's tab container, separators and tooltip box: each paints from the
// look of its kind in the nearest theme up the parent chain (the current theme when none).

#include "ui/kit_theme.h"

#include <QObject>
#include <QPointer>
#include <QTabBar>
#include <QWidget>

class KitPanel;
class QLabel;
class QStackedWidget;

// The tab row of a KitTabs: tabs drawn as the theme's tab boxes, the text in each state's colour.
class KitTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit KitTabBar(QWidget *parent = nullptr);
    // The tab under the pointer, or -1.
    int hovered() const { return hovered_; }
    // The box a tab is drawn with, after its state.
    StyleRef style_of(int index) const;
    QColor text_color_of(int index) const;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TabLook look() const;
    void set_hovered(int index);

    int hovered_ = -1;
};

// A tab container: the tab row, set in by the theme's side margin, over a panel that holds the
// page of the selected tab inside the panel's inner margin.
class KitTabs : public QWidget {
    Q_OBJECT
public:
    explicit KitTabs(QWidget *parent = nullptr);
    // Adds page under title; returns its index.
    int add_tab(QWidget *page, const QString &title);
    KitTabBar *tab_bar() const { return bar_; }
    KitPanel *panel() const { return panel_; }
    QStackedWidget *pages() const { return pages_; }
    int current_index() const;
    void set_current_index(int index);

signals:
    void current_changed(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void take_look();

    KitTabBar *bar_;
    KitPanel *panel_;
    QStackedWidget *pages_;
};

// A thin line across its length: horizontal lines take the theme's separation as their room
// across, the line drawn in its middle.
class KitSeparator : public QWidget {
    Q_OBJECT
public:
    explicit KitSeparator(Qt::Orientation orientation, QWidget *parent = nullptr);
    Qt::Orientation orientation() const { return orientation_; }
    const SeparatorLook &look() const;
    // Where the line is painted.
    QRect line_rect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void take_look();

    Qt::Orientation orientation_;
    ThemeRef theme_;
};

// Shows the tooltips of widgets below a kit theme in the theme's tooltip box instead of the
// platform's. One application-wide watcher; other widgets keep the platform's tooltip.
class KitToolTip : public QObject {
    Q_OBJECT
public:
    static constexpr const char *TIP_NAME = "__tooltip";

    // Installs the watcher once for the process; later calls do nothing.
    static void install();
    // The tip on screen, or null.
    static QWidget *shown();
    static void show_tip(QWidget *owner, const QPoint &global_pos);
    static void hide_tip();
    // The tooltip box alone, for a caller to place: the theme's box with the text in it.
    static KitPanel *box(const QString &text, const ThemeRef &theme);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KitToolTip(QObject *parent);

    QPointer<QWidget> tip_;
    QPointer<QWidget> owner_;
};
