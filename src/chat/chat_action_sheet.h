#pragma once

#include "chat/chat_menu_rules.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class KitPanel;

// The chat window's one action sheet: a dimmed layer over the whole window with a card at its
// bottom edge holding a title, a subtitle and one button per action. A press on the dimmed part
// or Escape closes it; a button reports its action with the sheet's mode, message and scope,
// which closing resets. Opening a sheet replaces the one open.
class ChatActionSheet : public QWidget {
    Q_OBJECT
public:
    using Scope = ChatMenuRules::Scope;

    explicit ChatActionSheet(QWidget *window);

    void open(const QString &mode, const QString &title, const QString &subtitle,
              const QList<ChatMenuRules::SheetAction> &actions, const QString &message_id = QString(),
              Scope scope = Scope::Chat);
    void close_sheet();

    bool is_open() const { return !mode_.isEmpty(); }
    QString mode() const { return mode_; }
    QString message_id() const { return message_id_; }
    Scope scope() const { return scope_; }
    KitPanel *card() const { return card_; }

signals:
    // After the sheet has closed.
    void action_chosen(const QString &mode, const QString &action_id, const QString &message_id, Scope scope);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void _choose(const QString &action_id);

    QPointer<KitPanel> card_;
    QString mode_;
    QString message_id_;
    Scope scope_ = Scope::Chat;
};
