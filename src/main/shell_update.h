#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class ApiClient;
class SystemServices;

// The update prompt without its card: the one question per shell about the current app
// version, the notice it leaves for the launcher's update card and the link the card's button
// opens. The version comparison and the texts are ShellRules'.
class ShellUpdate : public QObject {
    Q_OBJECT
public:
    // The update page opened when the server names none (a build setting).
    static const QString DEFAULT_UPDATE_URL;
    static const QString UPDATE_PATH;

    // Without a client nothing is asked; without system services no link opens.
    ShellUpdate(ApiClient *api, SystemServices *system, QObject *parent = nullptr);

    // The installed version ("0.0.0" when the package sets none).
    static QString app_version();

    // Asks once per shell; a second call does nothing.
    QCoro::Task<> check();
    bool checked() const { return checked_; }
    // The card's text; empty: no card.
    QString text() const { return text_; }
    QString link() const { return link_; }
    // Opens the notice's link, or the default page; false when the system refused.
    bool open_link() const;

signals:
    void notice_changed();

private:
    QPointer<ApiClient> api_;
    SystemServices *system_;
    bool checked_ = false;
    QString text_;
    QString link_;
};
