#pragma once

#include "tickets/run_clock.h"
#include "tickets/ticket_store.h"
#include "ui/layer_host.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPointer>

#include <memory>

class Clock;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TicketAnswerButton;

// What the ticket view and the speed-run share as layers of the window over their owner (the
// tickets section): each is shown while it is open and its owner is shown, so leaving the
// section keeps a run where it was, its clock still counting; both have the same header (back,
// title, subtitle, clock) over content that scrolls, and both read the same pictures.
class TicketOverlay : public Layer {
    Q_OBJECT
public:
    // Over the screens, under every layer the window stacks above them.
    static constexpr int LAYER = 50;
    static inline const QString BACK_HINT = QStringLiteral("К списку билетов");

    ~TicketOverlay() override;

    // Closes the overlay, for the back arrow, the back keys and the buttons of the content.
    virtual void go_back() = 0;

    double elapsed_seconds() const { return double(run_clock_->elapsed_ms()) / 1000.0; }
    TicketStore &store() { return *store_; }
    // The picture of a question, cached by path; a missing one is logged once.
    QImage question_image(const QJsonObject &question);

signals:
    void closed();

protected:
    // The store is one over the app's shared progress when left out.
    TicketOverlay(Clock &clock, std::unique_ptr<TicketStore> store, QWidget *owner, const char *name);

    // The page behind, the root layout and the header of back arrow, titles and clock, their
    // object names after prefix ("TicketBack", "TicketTitle", …).
    QVBoxLayout *build_frame(const QString &prefix, const QString &title);
    // The content under what the root holds so far, scrolling, named prefix + "Content".
    void add_content(QVBoxLayout *root, const QString &prefix);
    // Once built: takes its place on the layer host of the owner's window and ends with the
    // owner.
    void join_owner();

    void open_overlay();
    // Stops the clock, hides the overlay and gives the keys back to the owner.
    void close_overlay();
    void follow_owner();
    void clear_content();
    QBoxLayout *content_layout() const;
    // The card saying what could not be shown, with a way back; named after prefix.
    void show_missing_card(const QString &prefix, const QString &text);
    void scroll_to_top();

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    Clock &clock_;
    std::unique_ptr<TicketStore> store_;
    QPointer<QWidget> owner_;
    RunClock *run_clock_ = nullptr;
    bool open_ = false;

    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *clock_label_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QList<TicketAnswerButton *> answer_buttons_;

private:
    QHash<QString, QImage> pictures_;
};
