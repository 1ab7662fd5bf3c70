#pragma once

#include "tickets/speedrun_rules.h"
#include "tickets/ticket_overlay.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

class Clock;
class ClockTimer;
class KitButton;
class QLabel;

// A quick-fire drill over the exam questions: each tap is judged at once, the next question
// follows on its own after a short pause, and the run counts right answers and streaks against
// a clock without a limit. A finished run goes into its mode's record; its answers stay out of
// the per-question statistics.
//
// One of the window's ticket overlays over the tickets section, as the ticket view is.
class Speedrun : public TicketOverlay {
    Q_OBJECT
public:
    static constexpr const char *NAME = "Speedrun";
    static constexpr int FEEDBACK_DELAY_MS = 850;
    static constexpr int ANSWER_MIN_HEIGHT = 54;

    static inline const QString TITLE = QStringLiteral("Спидран");
    static inline const QString FINISH_TEXT = QStringLiteral("Завершить");
    static inline const QString IDLE_SCORE_LINE = QStringLiteral("Правильно 0 · Серия 0");
    static inline const QString MISSING_TEXT =
        QStringLiteral("Встроенный каталог билетов пуст.\nПроверьте data/tickets.json в сборке.");

    enum class State { Idle, Playing, Result };
    Q_ENUM(State)

    struct Context {
        Clock &clock;
        // The store the run reads, over the app's progress (required).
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
    void go_back() override;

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

signals:
    void result_saved(int score, int correct, int answered);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _build();
    void _begin();
    void _disable_finish();
    void _show_missing();
    void _show_question();
    void _paint_answers(int tapped);
    void _go_on();
    void _show_result(const QJsonObject &record, int score);
    void _set_score_line();

    SpeedrunRules::Shuffle shuffle_;
    ClockTimer *pause_ = nullptr;

    State state_ = State::Idle;
    bool missing_ = false;
    QString mode_ = SpeedrunRules::MODE_INFINITE;
    QString ticket_id_;
    QJsonArray queue_;
    int position_ = 0;
    int answered_ = 0;
    int right_ = 0;
    int streak_ = 0;
    int best_streak_ = 0;
    bool locked_ = false;

    QLabel *score_line_ = nullptr;
    KitButton *finish_ = nullptr;
};
