#pragma once

#include <QWidget>

class QPushButton;

// The logout question, as a layer over the whole shell that takes every touch below it. Not a
// blocking dialog: the answer comes back through confirmed() or cancelled().
class LogoutDialog : public QWidget {
    Q_OBJECT
public:
    static const QString TITLE;
    static const QString TEXT_SIGNED_IN;
    static const QString TEXT_GUEST;
    static const QString CONFIRM;
    static const QString CANCEL;

    LogoutDialog(bool signed_in, QWidget *parent);

signals:
    void confirmed();
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _fit();
};
