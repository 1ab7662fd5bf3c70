#pragma once

#include "schedule/schedule_panel.h"
#include "ui/kit_theme.h"
#include "ui/kit_widgets.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ApiClient;
class QLabel;
class QVBoxLayout;
struct ScreenContext;
class ToastSink;

// What a section that hosts the schedule panel needs of the app.
struct ScheduleSectionContext {
    ApiClient *api = nullptr;
    ToastSink *toasts = nullptr;
    std::function<bool()> logged_in;
    std::function<QString()> role;
    // A schedule panel made from its packaged layout; null when this build cannot make one.
    std::function<QWidget *()> make_panel;
};

// A rounded label in one colour whose text and colour change with the state it shows: the fill
// that colour at 14 %, the border at 60 %, the text in it; the info colour takes its soft fill.
class StateChip : public KitPanel {
    Q_OBJECT
public:
    explicit StateChip(const QString &text, const QColor &color, QWidget *parent = nullptr);
    void set(const QString &text, const QColor &color, bool info_fill = false);
    QString text() const;
    QColor color() const { return color_.now(); }
    void retheme() override;

private:
    QLabel *label_;
    TokenColor color_;
    bool info_fill_ = false;
};

// The frame both the slots and the journal sections are built on: a header card with a title
// row, a subtitle and a state row with the connection chip, and under it the content area with
// the panel, the guest card or the unavailable card. The subclass says how its panel is set up
// and opened, and what else its header shows.
class ScheduleSection : public QWidget {
    Q_OBJECT
public:
    // The app's services for a section the shell makes: the panel comes from its layout.
    static ScheduleSectionContext context_for(ScreenContext &screen);

    // The hosted panel; null once a card took its place.
    SchedulePanel *panel() const { return panel_; }
    QWidget *content() const { return content_; }
    QLabel *subtitle_label() const { return subtitle_; }
    QWidget *state_row() const { return state_row_; }
    StateChip *net_chip() const { return net_chip_; }
    bool is_opened() const { return opened_ && panel_; }

signals:
    void open_login_requested();

protected:
    struct Texts {
        QString prefix; // of the element names
        QString title;
        QString tab_caption;
        QString guest_title;
        QString guest_hint;
        QString unavailable_title;
        QString unavailable_hint;
        QString panel_name;
    };

    ScheduleSection(ScheduleSectionContext context, Texts texts, QWidget *parent);
    // The subclass's constructor ends with it, once its own controls are in place.
    void start();

    virtual QString subtitle_text() const = 0;
    // Once on a new panel, before it is put in place.
    virtual void set_up_panel(SchedulePanel *panel) = 0;
    // On every opening of the panel.
    virtual void open_panel_as_needed(SchedulePanel *panel) = 0;
    virtual void after_open() {}
    virtual void refresh_own_state() {}
    virtual void on_visibility(bool shown) = 0;

    bool logged_in() const { return context_.logged_in && context_.logged_in(); }
    QString role() const { return context_.role ? context_.role() : QString(); }
    void toast_warning(const QString &text);

    // Gets the panel and opens it for the user; the unavailable card when there is none.
    void open_panel();
    SchedulePanel *ensure_panel();
    void show_guest_state();
    void show_unavailable_state();
    void refresh_state();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    ScheduleSectionContext context_;
    Texts texts_;
    QWidget *title_row_ = nullptr;
    QWidget *state_row_ = nullptr;

private:
    void _clear_content();
    void _retitle_later();
    KitPanel *_card(const QString &glyph, const QString &title, const QString &hint, const QColor &color);

    KitPanel *header_ = nullptr;
    QLabel *subtitle_ = nullptr;
    StateChip *net_chip_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *content_layout_ = nullptr;
    QPointer<SchedulePanel> panel_;
    bool opened_ = false;
};
