#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class ScreenRegistry;
class SystemServices;

// What the authors section needs: the system's open-a-link and the maker of the
// rewarded-advert button (empty when the build has none).
struct AuthorsContext {
    SystemServices *system = nullptr;
    std::function<QWidget *()> make_ads_button;
};

// The authors section: the credits, the rewarded-advert block by which users support the
// project and a button that opens a support mail. It builds its tree once; only the mail hint
// changes, when the system cannot open the mail link.
class AuthorsTab : public QWidget {
    Q_OBJECT
public:
    explicit AuthorsTab(AuthorsContext context, QWidget *parent = nullptr);
    static void register_screen(ScreenRegistry &registry);

    static QString mail_url();
    bool has_ads_button() const { return !ads_button_.isNull(); }
    int authors_count() const;

private:
    void _build();
    QWidget *_credit_card(int index, QWidget *parent);
    QWidget *_ads_block(QWidget *parent);
    void _on_mail_pressed();

    AuthorsContext context_;
    QPointer<QAbstractButton> ads_button_;
    QScrollArea *scroll_ = nullptr;
    QLabel *mail_hint_ = nullptr;
};
