#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class ChatWindowModel;

// The history viewer's state: the whole past of the open chat paged from the newest message
// backwards, apart from the conversation's own list. Each page asks for the messages before
// the oldest one held; "Загрузить всё" reads at most 40 pages a run and stops at a page that
// adds nothing. Replies for a viewer that was closed, or opened for another chat, are dropped.
class ChatHistoryModel : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_PAGES = 40;
    static inline const QString TITLE = QStringLiteral("История сообщений");
    static inline const QString LOADING = QStringLiteral("Загрузка истории…");
    static inline const QString EMPTY_STATUS = QStringLiteral("История пуста");

    explicit ChatHistoryModel(ChatWindowModel &window, QObject *parent = nullptr);

    bool is_open() const { return !chat_id_.isEmpty(); }
    QString chat_id() const { return chat_id_; }
    // Oldest first, in the conversation's order.
    const QList<QJsonObject> &messages() const { return messages_; }
    bool has_more() const { return has_more_; }
    bool loading() const { return request_ != 0; }
    bool loading_all() const { return loading_all_; }
    // Before the first page has been answered.
    bool showing_skeleton() const { return skeleton_; }
    QString status() const { return status_; }
    bool status_loading() const { return status_loading_; }
    bool status_is_error() const { return status_.contains(QStringLiteral("Не удалось")); }
    bool older_visible() const { return has_more_ && !loading_all_; }
    bool all_visible() const { return has_more_; }
    bool buttons_enabled() const { return !loading() && !loading_all_; }
    // "Сообщений: N", with " · скрыто у вас: H" when the chat has hidden ids.
    QString summary() const;
    const QJsonObject *find(const QString &id) const;

    QCoro::Task<> open();
    void close();
    QCoro::Task<> load_older();
    QCoro::Task<> load_all();

    // What the other layers change while the viewer is open.
    void remove(const QString &id);
    void apply_deleted(const QString &id, const QJsonObject &payload, const QString &deleted_at);
    void cleared();

signals:
    // The viewer opened or closed.
    void visibility_changed();
    void rows_changed();
    // The status line or the buttons changed.
    void status_changed();
    void scroll_to_bottom_requested();
    // An older page is on its way (the list notes its place) and has been merged.
    void prepend_started();
    void prepend_merged();

private:
    // True when the page came and was taken; `added` is set to the messages it added.
    QCoro::Task<bool> _load(QString before, bool quiet, int *added = nullptr);
    void _set_status(const QString &text, bool loading);
    // Positions by id, made again after every change of the list: every row's quote looks one up.
    void _reindex();
    int _hidden_count() const;

    ChatWindowModel &window_;
    QString chat_id_;
    QList<QJsonObject> messages_;
    QSet<QString> ids_;
    QHash<QString, qsizetype> index_;
    bool has_more_ = false;
    bool loading_all_ = false;
    bool skeleton_ = false;
    QString status_;
    bool status_loading_ = false;
    // The page request out now, 0 when none; every opening moves the generation on.
    quint64 request_ = 0;
    quint64 next_request_ = 0;
    quint64 generation_ = 0;
};
