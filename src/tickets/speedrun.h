#pragma once

#include "tickets/speedrun_rules.h"
#include "tickets/run_clock.h"
#include "tickets/ticket_store.h"
#include "ui/layer_host.h"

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
class QBoxLayout;
class QLabel;
class QScrollArea;
class TicketAnswerButton;

// A quick-fire drill over the exam questions: each tap is judged at once, the next question
// follows on its own after a short pause, and the run counts right answers and streaks against
// a clock without a limit. A finished run goes into its mode's record; its answers stay out of
// the per-question statistics.
//
// A layer of the window shown over its owner (the tickets section) while the owner is shown,
// as the ticket view is: leaving the section keeps the run going, its clock still counting.
class Speedrun : public Layer {
    Q_OBJECT
public:
    static constexpr int LAYER = 50;
    static constexpr const char *NAME = "Speedrun";
    static constexpr int FEEDBACK_DELAY_MS = 850;
    static constexpr int ANSWER_MIN_HEIGHT = 54;
    static inline const QColor COLOR_CORRECT_BG{0x12, 0x30, 0x1F};
    static inline const QColor COLOR_WRONG_BG{0x31, 0x13, 0x18};

    static inline const QString TITLE = QStringLiteral("Спидран");
    static inline const QString BACK_HINT = QStringLiteral("К списку билетов");
    static inline const QString FINISH_TEXT = QStringLiteral("Завершить");
    static inline const QString IDLE_SCORE_LINE = QStringLiteral("Правильно 0 · Серия 0");
    static inline const QString MISSING_TEXT =
        QStringLiteral("Встроенный каталог билетов пуст.\nПроверьте data/tickets.json в сборке.");

    enum class State { Idle, Playing, Result };
    Q_ENUM(State)

    struct Context {
        Clock &clock;
        // The store the run reads; a store over the app's shared progress when left out.
        std::unique_ptr<TicketStore> store = {};
        // The order of an "infinite" run; a uniform shuffle when left out.
        SpeedrunRules::Shuffle shuffle = {};
    };

    // Takes its place on the layer host of the owner's window, and ends with the owner.
    Speedrun(Context context, QWidget *owner);
    ~Speedrun() override;

    Q_INVOKABLE void start_mode(const QString &mode, const QString &ticket_id = {});
    void restart();
    // What a tap on an answer does, for keys and tests alike.
    void answer(int index);
    void finish();
    void go_back();

    State state() const { return state_; }
    bool missing() const { return missing_; }
    QString mode() const { return mode_; }
    const QJsonArray &queue() const { return queue_; }
    int position() const { return position_; }
    int answered() const { return answered_; }
    int right() const { return right_; }
    int streak() const { return streak_; }
    int best_streak() const { return best_streak_; }
    bool locked() const { return locked_; }
    bool pause_pending() const;
    double elapsed_seconds() const { return double(run_clock_->elapsed_ms()) / 1000.0; }
    TicketStore &store() { return *store_; }

signals:
    void result_saved(int score, int correct, int answered);
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void _build();
    void _begin();
    void _clear_content();
    void _disable_finish();
    void _show_missing();
    void _show_question();
    void _paint_answers(int tapped);
    void _go_on();
    void _show_result(const QJsonObject &record, int score);
    void _follow_owner();
    void _set_score_line();
    QImage _question_image(const QJsonObject &question);
    QBoxLayout *_content_layout() const;

    Clock &clock_;
    std::unique_ptr<TicketStore> store_;
    SpeedrunRules::Shuffle shuffle_;
    QPointer<QWidget> owner_;
    RunClock *run_clock_ = nullptr;
    ClockTimer *pause_ = nullptr;
    QHash<QString, QImage> pictures_;

    State state_ = State::Idle;
    bool missing_ = false;
    bool open_ = false;
    QString mode_ = SpeedrunRules::MODE_INFINITE;
    QString ticket_id_;
    QJsonArray queue_;
    int position_ = 0;
    int answered_ = 0;
    int right_ = 0;
    int streak_ = 0;
    int best_streak_ = 0;
    bool locked_ = false;

    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *clock_label_ = nullptr;
    QLabel *score_line_ = nullptr;
    KitButton *finish_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QList<TicketAnswerButton *> answer_buttons_;
};
