#pragma once

#include "ads/ads_service.h"
#include "ui/kit_widgets.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

class ToastSink;

// A push button through which any user watches a rewarded advert to support the app's authors.
// It asks the advertising service it is given for the advert, shows on its own label where the
// request stands, thanks the user for the reward and explains in an error toast when no advert
// can be shown. It paints with the theme of the screen that holds it.
//
// The screen that places it hands in the service from its context (context.services.ads()).
class AdsButton : public KitButton {
    Q_OBJECT
public:
    static inline const QString DEFAULT_TEXT = QStringLiteral("Поддержать авторов — посмотреть рекламу");
    static inline const QString PREPARING_TEXT = QStringLiteral("Готовим рекламу…");
    static inline const QString LOADING_TEXT = QStringLiteral("Загрузка рекламы…");
    static inline const QString THANKS_TEXT = QStringLiteral("Спасибо! ❤");
    static inline const QString UNAVAILABLE_PREFIX = QStringLiteral("Реклама недоступна: ");
    static inline const QString NO_CONNECTION_TEXT = QStringLiteral("нет соединения");

    // toasts: where the error toast goes (not owned); with none it shows nowhere.
    AdsButton(AdsService &service, ToastSink *toasts, QWidget *parent = nullptr);
    ~AdsButton() override;

    void set_label(const QString &text);
    QString default_text() const { return base_label_; }
    bool is_busy() const { return busy_; }
    AdsService *bound_service() const { return bound_.data(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _on_enter();
    void _on_leave();
    void _on_press();
    void _bind(AdsService *service);
    void _unbind();
    void _on_init_outcome(bool ok);
    void _init_failed();
    void _request_advert();
    void _back_to_idle(const QString &label);
    void _show_error(const QString &reason);
    void _set_text(const QString &text);
    // Steps the screen's font down a little when the label would not fit, so the long default
    // label reads whole on a phone instead of ending in an ellipsis.
    void _fit_text();

    QString base_label_ = DEFAULT_TEXT;
    QString label_before_init_;
    bool busy_ = false;
    bool entered_ = false;
    bool ever_entered_ = false;
    bool waiting_init_ = false;
    ToastSink *toasts_;
    // The service it was given; a service gone before the button counts as a build without
    // the plugin.
    QPointer<AdsService> service_;
    QPointer<AdsService> bound_;
    QList<QMetaObject::Connection> subscriptions_;
    QMetaObject::Connection init_wait_;
};
