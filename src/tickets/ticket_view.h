#pragma once

#include "tickets/ticket_overlay.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <memory>

class Clock;
class KitButton;
class KitProgress;

// Runs one exam ticket, or a hand-picked list of questions, question by question: the learner
// picks an answer and checks it, sees the right one and the explanation, and after the last
// question the score against the pass mark, the time and the review of every mistake. Each
// checked answer is counted at once; a finished ticket run saves the ticket's result.
//
// One of the window's ticket overlays over the tickets section.
class TicketView : public TicketOverlay {
    Q_OBJECT
public:
    static constexpr const char *NAME = "TicketView";

    static inline const QString DEFAULT_TITLE = QStringLiteral("Билет");
    static inline const QString REVIEW_TITLE = QStringLiteral("Повторение ошибок");
    static inline const QString REVIEW_CATEGORY = QStringLiteral("повторение");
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
        // The store the view reads, over the app's progress (required).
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
    void go_back() override;

    State state() const { return state_; }
    int current_index() const { return index_; }
    int question_count() const { return int(questions_.size()); }
    int choice(int question) const;
    const QJsonArray &mistakes() const { return mistakes_; }
    bool clock_running() const { return run_clock_->running(); }
    bool hand_picked() const { return hand_picked_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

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
    void _set_action(const QString &text, bool enabled);
    void _scroll_to(QWidget *widget);

    State state_ = State::Hidden;
    QString ticket_id_;
    QJsonObject ticket_;
    QJsonArray questions_;
    bool hand_picked_ = false;
    int index_ = 0;
    QList<int> choices_;
    QList<bool> checked_;
    QJsonArray mistakes_;

    KitProgress *progress_ = nullptr;
    KitButton *action_ = nullptr;
    QPointer<QWidget> picture_layer_;
};
