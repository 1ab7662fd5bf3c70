#pragma once

#include "tickets/run_clock.h"
#include "tickets/ticket_store.h"
#include "ui/layer_host.h"
#include "ui/style_box.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <memory>

class Clock;
class ClockTimer;
class KitButton;
class KitProgress;
class QLabel;
class QScrollArea;
class QBoxLayout;

// An answer of a question: a full-width button whose text wraps inside it and which looks the
// same in every state (the marking of the answer is its look). Painted from one style record.
class TicketAnswerButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT = 56;
    static constexpr int RADIUS = 12;

    explicit TicketAnswerButton(const QString &text, QWidget *parent = nullptr);
    // The least height in logical px (MIN_HEIGHT unless set).
    void set_min_height(int logical);
    void set_marking(const QColor &fill, const QColor &border, const QColor &text);
    const StyleBox &box() const { return box_; }
    QColor text_color() const { return text_color_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect text_rect(int width) const;

    StyleBox box_;
    QColor text_color_;
    int min_height_ = MIN_HEIGHT;
};

// A question's picture, fitted to its box without distortion; a tap opens it full size.
class TicketPicture : public QWidget {
    Q_OBJECT
public:
    TicketPicture(const QImage &image, int min_height, QWidget *parent = nullptr);
    // A catalogue's picture path in the app package: ":/..." as it stands, "res://..." and a
    // bare path under the package root.
    static QString package_path(const QString &path);
    // The text colour on a fixed fill of a judged answer: the theme's text where it reads
    // there, else the light text of the dark palette.
    static QColor text_on(const QColor &fill);
    const QImage &image() const { return image_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage image_;
    int min_height_;
};

// Runs one exam ticket, or a hand-picked list of questions, question by question: the learner
// picks an answer and checks it, sees the right one and the explanation, and after the last
// question the score against the pass mark, the time and the review of every mistake. Each
// checked answer is counted at once; a finished ticket run saves the ticket's result.
//
// A layer of the window, shown over its owner (the tickets section) while the owner is shown:
// leaving the section keeps the run where it was, its clock still counting.
class TicketView : public Layer {
    Q_OBJECT
public:
    // Over the screens, under every layer the window stacks above them.
    static constexpr int LAYER = 50;
    static constexpr const char *NAME = "TicketView";

    static inline const QColor COLOR_CORRECT_BG{0x12, 0x30, 0x1F};
    static inline const QColor COLOR_WRONG_BG{0x31, 0x13, 0x18};

    static inline const QString DEFAULT_TITLE = QStringLiteral("Билет");
    static inline const QString REVIEW_TITLE = QStringLiteral("Повторение ошибок");
    static inline const QString REVIEW_CATEGORY = QStringLiteral("повторение");
    static inline const QString BACK_HINT = QStringLiteral("К списку билетов");
    static inline const QString CHECK_TEXT = QStringLiteral("Проверить");
    static inline const QString NEXT_TEXT = QStringLiteral("Далее");
    static inline const QString RESULT_TEXT = QStringLiteral("Показать результат");
    static inline const QString AGAIN_TEXT = QStringLiteral("Пройти заново");
    static inline const QString PERFECT_TEXT = QStringLiteral("Ни одной ошибки — можно на экзамен.");
    static inline const QString MISSING_TEXT = QStringLiteral(
        "Не удалось загрузить билет из встроенного каталога.\nПроверьте, что файл data/tickets.json попал в сборку.");

    enum class State { Hidden, Answering, Checked, Result, Missing };
    Q_ENUM(State)

    struct Context {
        Clock &clock;
        // The store the view reads; a store over the app's shared progress when left out.
        std::unique_ptr<TicketStore> store = {};
    };

    // Takes its place on the layer host of the owner's window (the owner must be in one), and
    // ends with the owner.
    TicketView(Context context, QWidget *owner);
    ~TicketView() override;

    Q_INVOKABLE void open_ticket(const QString &ticket_id, const QString &ticket_title = {});
    void open_questions(const QJsonArray &cards, const QString &title = REVIEW_TITLE);
    void restart();

    // What a tap does, for keys and tests alike.
    void choose(int index);
    // The action button: check, go on or restart, by state.
    void act();
    void go_back();

    State state() const { return state_; }
    int current_index() const { return index_; }
    int question_count() const { return int(questions_.size()); }
    int choice(int question) const;
    const QJsonArray &mistakes() const { return mistakes_; }
    double elapsed_seconds() const { return double(run_clock_->elapsed_ms()) / 1000.0; }
    bool clock_running() const { return run_clock_->running(); }
    bool hand_picked() const { return hand_picked_; }
    TicketStore &store() { return *store_; }
    // The picture of a question, cached by path; a missing one is logged once.
    QImage question_image(const QJsonObject &question);

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void _build();
    void _start(QJsonObject ticket, QJsonArray questions, bool hand_picked);
    void _show_missing(const QString &title);
    void _show_question();
    void _paint_answers();
    void _check();
    void _go_on();
    void _show_result();
    void _add_explanation(bool right, const QString &explanation);
    void _open_picture(const QImage &image);
    void _close_picture();
    void _follow_owner();
    void _set_action(const QString &text, bool enabled);
    void _scroll_to(QWidget *widget);
    void _clear_content();
    QBoxLayout *_content_layout() const;
    QWidget *_card_with(const QList<QWidget *> &children);

    Clock &clock_;
    std::unique_ptr<TicketStore> store_;
    QPointer<QWidget> owner_;
    RunClock *run_clock_ = nullptr;
    QHash<QString, QImage> pictures_;

    State state_ = State::Hidden;
    bool open_ = false;
    QString ticket_id_;
    QJsonObject ticket_;
    QJsonArray questions_;
    bool hand_picked_ = false;
    int index_ = 0;
    QList<int> choices_;
    QList<bool> checked_;
    QJsonArray mistakes_;
    // Kept in whole milliseconds, so that the frames' durations add up without drift.

    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *clock_label_ = nullptr;
    KitButton *back_ = nullptr;
    KitProgress *progress_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    KitButton *action_ = nullptr;
    QList<TicketAnswerButton *> answer_buttons_;
    QPointer<QWidget> picture_layer_;
};
