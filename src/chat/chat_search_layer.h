#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class ChatSearchModel;
class ChatSearchSnippet;
class KitButton;
class KitPanel;
class KitLineEdit;
class MessageListView;
class QLabel;
class QScrollArea;
class QTextDocument;
class QVariantAnimation;

// The message search's layer over the conversation: the header with its back button, the
// field, the status line, the results (each a card with the sender, the time and the snippet
// with its occurrences highlighted) and the button that loads 50 older messages. It shows what
// the search model holds and hands every edit, Enter and press to it.
class ChatSearchLayer : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("SearchLayer");

    ChatSearchLayer(QWidget *window, ChatSearchModel &model);

    // Makes the layer over `window` and lets a jump bring its message into view in `list`.
    static ChatSearchLayer *attach(QWidget *window, ChatSearchModel &model, MessageListView *list);
    // The message's row into view, then its flash; when the row is not there yet, once more
    // after the rows are built again. Waits for the pending layout first.
    static void reveal(MessageListView *list, const QString &message_id);

    KitButton *back() const { return back_; }
    KitLineEdit *field() const { return field_; }
    KitButton *clear_button() const { return clear_; }
    QLabel *status() const { return status_; }
    KitButton *more() const { return more_; }
    // The result cards, newest first.
    QList<QWidget *> rows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape, Alt+Left and the system back key step back to the conversation.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _sync();
    struct Row {
        KitPanel *card = nullptr;
        QLabel *who = nullptr;
        QLabel *time = nullptr;
        ChatSearchSnippet *snippet = nullptr;
    };
    void _render();
    Row _make_row();
    void _fill(Row &row, const QJsonObject &message, const QString &query);

    ChatSearchModel &model_;
    KitButton *back_ = nullptr;
    KitLineEdit *field_ = nullptr;
    KitButton *clear_ = nullptr;
    QLabel *status_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *prompt_ = nullptr;
    QWidget *no_match_ = nullptr;
    QList<Row> rows_;
    KitButton *more_ = nullptr;
};

// A result's snippet as rich text that breaks into lines at the width it is given, inside a
// word too when a word alone is wider (a label would push the card wider than the screen).
class ChatSearchSnippet : public QWidget {
    Q_OBJECT
public:
    explicit ChatSearchSnippet(const QString &markup, QWidget *parent = nullptr);
    void set_markup(const QString &markup);
    QString markup() const { return markup_; }
    QString shown_text() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _restyle();

    QString markup_;
    std::unique_ptr<QTextDocument> doc_;
    mutable int measured_width_ = -1;
    mutable int measured_height_ = 0;
};

// A short warm flash over a message's bubble: its colours multiplied by an amber that fades
// back to white. It follows the bubble while the list scrolls and goes when it has faded.
class ChatRowFlash : public QWidget {
    Q_OBJECT
public:
    static constexpr int DURATION_MS = 1100;
    static inline const QString NAME = QStringLiteral("SearchRowFlash");

    ChatRowFlash(MessageListView *list, const QString &message_id);
    QString message_id() const { return id_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _follow();

    QPointer<MessageListView> list_;
    QString id_;
    double strength_ = 1.0;
    QVariantAnimation *fade_;
};
