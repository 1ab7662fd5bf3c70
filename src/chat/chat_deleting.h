#pragma once

#include "services/api_outcome.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class ChatHistoryModel;
class ChatWindowModel;

// Deleting for everyone, hiding for the user, clearing the conversation and the selection with
// its bulk delete, for the chat the window has open. Each procedure notes the chat before its
// first request and goes on after every reply only while that chat is still the open one; a
// procedure that outlives its chat ends quietly and touches neither the new chat nor the file.
// What the user hides is written to the window's hidden store; a write that fails is said so
// in the toast, and the message stays hidden only until the chat is opened again.
class ChatDeleting : public QObject {
    Q_OBJECT
public:
    explicit ChatDeleting(ChatWindowModel &window, ChatHistoryModel *history = nullptr, QObject *parent = nullptr);

    // Whether the message menu offers "Удалить у всех".
    bool can_delete_for_all(const QJsonObject &message) const;

    QCoro::Task<> delete_for_all(QString message_id);
    void hide_for_me(const QString &message_id);
    QCoro::Task<> clear_conversation();
    QCoro::Task<> bulk_delete_selected();

    bool deleting() const { return deleting_; }
    bool clearing() const { return clearing_; }

    // Selection mode: an empty id starts with nothing selected.
    void enter_selection(const QString &message_id = QString());
    void exit_selection();
    void toggle_selection(const QString &message_id);
    void set_selected(const QString &message_id, bool selected);
    bool selecting() const { return selecting_; }
    bool is_selected(const QString &message_id) const { return selected_.contains(message_id); }
    // In the order they were picked.
    const QStringList &selected() const { return selected_; }
    QString selection_text() const { return QStringLiteral("Выбрано: %1").arg(selected_.size()); }

    // A deletion from anywhere (this user, or the server's announcement): the held copies in
    // the conversation and the history are marked deleted, and the message leaves the selection.
    void apply_deleted(const QString &message_id, const QJsonObject &payload = {});

signals:
    // Selection mode began or ended, or the selection changed; `row` names the one row whose
    // tick changed, empty when every row is to be drawn again.
    void selection_changed(const QString &row);

private:
    struct Collected {
        bool ok = false;
        bool complete = true;
        QStringList ids;
        QList<QJsonObject> messages;
    };
    QCoro::Task<Collected> _all_messages(QString chat_id, quint64 serial);
    QCoro::Task<QStringList> _delete_each(QString chat_id, quint64 serial, QStringList ids, bool *interrupted);
    void _finish_local_clear(const QString &chat_id, bool keep_hidden);
    void _clear_selection();
    void _toast(const QString &text, bool error = false);
    bool _still(quint64 serial, const QString &chat_id) const;
    QString _my_id() const;
    QString _role() const;
    qint64 _now() const;
    QString _now_text() const;

    ChatWindowModel &window_;
    ChatHistoryModel *history_;
    bool deleting_ = false;
    bool clearing_ = false;
    bool selecting_ = false;
    QStringList selected_;
};
