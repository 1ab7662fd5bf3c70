#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class TicketProgress;

// The one way to the traffic-rules exam tickets: the catalogue packaged with the app, read once
// per store, and the learner's progress, which every store shares (TicketProgress). Each screen
// makes its own store over the progress its context hands it; stores share nothing else. Works without a server.
class TicketStore {
public:
    static const QString CATALOG_PATH;

    // Over the app's progress state (AppServices::ticket_progress, handed to screens through
    // their context) and a catalogue.
    explicit TicketStore(std::shared_ptr<TicketProgress> progress, QString catalog_path = CATALOG_PATH);
    ~TicketStore();
    TicketStore(const TicketStore &) = delete;
    TicketStore &operator=(const TicketStore &) = delete;

    // Whole percent of right answers, halves rounded up; a total of 0 (or less) gives 0.
    static int score(qint64 correct, qint64 total);

    // --- catalogue ---
    QJsonObject load_catalog();
    QJsonArray tickets(const QString &category = {});
    QStringList categories();
    QString selected_category();
    void select_category(const QString &category);
    QJsonObject ticket(const QString &ticket_id);
    QJsonArray questions(const QString &ticket_id);
    QJsonArray all_questions(const QString &category = {});
    // One ticket's questions as all_questions gives them, with its id and title.
    QJsonArray ticket_questions(const QString &ticket_id);
    int total_questions(const QString &category = {});
    // The trimmed picture path of a question, empty when it has none. The picture itself is
    // decoded by the screens (this layer has no image types).
    static QString question_image_path(const QJsonObject &question);

    // --- progress ---
    QJsonObject best(const QString &ticket_id);
    QJsonObject save_result(const QString &ticket_id, int correct, int total, int seconds,
                            const QJsonArray &mistakes = {});
    QString last_ticket();
    QJsonObject speedrun_best(const QString &mode);
    QJsonObject save_speedrun(const QString &mode, int correct, int answered, int streak);
    void record_answer(const QString &question_id, const QString &ticket_id, bool is_correct);
    QJsonObject question_stats(const QString &question_id);
    QJsonObject all_question_stats();
    QJsonObject progress_summary(const QString &category = {});
    QJsonArray mistake_questions(int limit = 10);
    void reset_stats();
    void reset_progress();

    TicketProgress &progress() const { return *progress_; }

private:
    QJsonArray _ticket_list();

    std::shared_ptr<TicketProgress> progress_;
    QString catalog_path_;
    bool catalog_loaded_ = false;
    QJsonObject catalog_;
};
