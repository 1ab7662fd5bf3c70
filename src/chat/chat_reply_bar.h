#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

class KitButton;
class QLabel;

// Above the input row while a reply is prepared: "Ответ: <author>" over the quoted text (two
// lines at most), with an accent bar on its left edge and "✕" to drop the reply.
class ChatReplyBar : public QWidget {
    Q_OBJECT
public:
    explicit ChatReplyBar(QWidget *parent = nullptr);

    // An empty quote hides the bar.
    void show_quote(const QJsonObject &quote, const QString &my_id);
    QString author_text() const;
    QString body_text() const;
    KitButton *cancel() const { return cancel_; }

signals:
    void cancel_requested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fit_body();

    QLabel *author_;
    QLabel *body_;
    KitButton *cancel_;
    QString full_body_;
};
