/*
 * Opens the authors tab inside a test window and checks it through its named child widgets: the
 * cards, the mail button with its hint, and the advert block. The tab reaches the system and the
 * advert button's factory through its context, so a test can make opening a link fail or hand over
 * an unsuitable widget. open() builds the tab with a given factory, while
 * open_with_the_app_button() first creates the service that the real button follows. The tab
 * belongs to the window and lives until cleanup, which must destroy the window before that
 * service.
 */
#include "ads/ads_button.h"
#include "ads/ads_service.h"
#include "authors/authors_rules.h"
#include "authors/authors_tab.h"
#include "layer_fixture.h"
#include "picture_rows.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "platform/plugin_registry.h"
#include "temp_data_folder.h"
#include "ui/kit_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <memory>

class TstAuthorsTab : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        UIKit::set_theme_mode(UIKit::MODE_DARK);
        window_ = std::make_unique<LayerWindow>();
        window_->window->resize(400, 860);
    }
    void cleanup()
    {
        // The advert button goes with the window, before the service it follows.
        window_.reset();
        // The service was built from the registry and the folder, so it goes before both of them.
        ads_.reset();
        plugins_.reset();
        ads_dir_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The factor is shared by the whole process and some tests raise it to the maximum; left
        // there, it would change the layout in the tests that follow.
        UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    }

    void four_cards_and_only_the_first_has_a_contact()
    {
        AuthorsTab *tab = open(button_maker());
        QCOMPARE(tab->authors_count(), 4);
        for (int i = 0; i < 4; ++i) {
            auto *card = tab->findChild<QWidget *>(QStringLiteral("AuthorCard%1").arg(i));
            QVERIFY2(card, qPrintable(QString::number(i)));
            QCOMPARE(card->findChild<QLabel *>(QStringLiteral("Name"))->text(), AuthorsRules::credits().at(i).name);
            // Both directions are checked: card 0 must have the label, and cards 1 to 3 must not.
            QCOMPARE(card->findChild<QLabel *>(QStringLiteral("Contact")) != nullptr, i == 0);
        }
        // Cards are numbered from 0, so this name would belong to a fifth one.
        QVERIFY(!tab->findChild<QWidget *>(QStringLiteral("AuthorCard4")));
        QCOMPARE(tab->findChild<QWidget *>(QStringLiteral("AuthorCard0"))
                     ->findChild<QLabel *>(QStringLiteral("Contact"))
                     ->text(),
                 AuthorsRules::SUPPORT_EMAIL);
        QCOMPARE(tab->findChild<QLabel *>(QStringLiteral("MailHint"))->text(),
                 QStringLiteral("Почта: ") + AuthorsRules::SUPPORT_EMAIL);
    }

    void mail_url_escapes_the_subject_and_keeps_the_address_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("url");
        // clang-format off
        QTest::newRow("plain") << "team@example.org" << "Hi there" << "mailto:team@example.org?subject=Hi%20there";
        QTest::newRow("marks kept") << "a.b@example.org" << "a-b.c_d~e" << "mailto:a.b@example.org?subject=a-b.c_d~e";
        // Left bare, the & would end the subject and turn cc=y into a mail field of its own, and
        // the # would cut the rest off as a fragment.
        QTest::newRow("query marks escaped") << "a@example.org" << "x&cc=y?z#w" << "mailto:a@example.org?subject=x%26cc%3Dy%3Fz%23w";
        // Escaping works on UTF-8 bytes, not on characters: Ё is the two bytes D0 81 and becomes
        // %D0%81.
        QTest::newRow("utf-8") << "a@example.org" << "Ё: да" << "mailto:a@example.org?subject=%D0%81%3A%20%D0%B4%D0%B0";
        // clang-format on
    }
    void mail_url_escapes_the_subject_and_keeps_the_address()
    {
        QFETCH(QString, address);
        QFETCH(QString, subject);
        QFETCH(QString, url);
        QCOMPARE(AuthorsRules::mail_url(address, subject), url);
    }

    void the_section_mail_url_carries_the_support_address()
    {
        const QString url = AuthorsTab::mail_url();
        QVERIFY(url.startsWith(QStringLiteral("mailto:") + AuthorsRules::SUPPORT_EMAIL + QStringLiteral("?subject=")));
        QVERIFY(url.contains(QStringLiteral("%3A%20")));
        QVERIFY(!url.contains(QLatin1Char(' ')));
        // An = inside the subject would be escaped as %3D, so the part after the first = is the
        // whole subject, and decoding it must give the original text back.
        QCOMPARE(QUrl::fromPercentEncoding(url.section(QLatin1Char('='), 1).toUtf8()), AuthorsRules::MAIL_SUBJECT);
    }

    void the_mail_button_opens_the_link_and_says_so_when_it_cannot_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("hint");
        QTest::newRow("opened") << true << QStringLiteral("Почта: %1").arg(AuthorsRules::SUPPORT_EMAIL);
        QTest::newRow("no mail application")
            << false << QStringLiteral("Почта не открылась — напишите на %1").arg(AuthorsRules::SUPPORT_EMAIL);
    }
    void the_mail_button_opens_the_link_and_says_so_when_it_cannot()
    {
        QFETCH(bool, opens);
        QFETCH(QString, hint);
        // What the fake system answers when asked to open a link; it has to be set before the
        // click.
        window_->system.open_result = opens;
        AuthorsTab *tab = open(button_maker());
        QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("MailButton")), Qt::LeftButton);
        QCOMPARE(window_->system.opened_urls.size(), 1);
        // Compared as parsed URLs rather than as strings, since the system receives a URL and
        // mail_url() returns its encoded text.
        QCOMPARE(QUrl(window_->system.opened_urls.first()), QUrl::fromEncoded(AuthorsTab::mail_url().toUtf8()));
        QCOMPARE(tab->findChild<QLabel *>(QStringLiteral("MailHint"))->text(), hint);
        // A later success leaves the hint as it is.
        window_->system.open_result = true;
        QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("MailButton")), Qt::LeftButton);
        QCOMPARE(tab->findChild<QLabel *>(QStringLiteral("MailHint"))->text(), hint);
    }

    // On a short screen at the largest scale the hint lies below the fold: a failure brings it up.
    void the_failure_hint_is_scrolled_into_view()
    {
        UiScale::set_factor(SettingsStore::SCALE_MAX);
        UIKit::apply_theme(window_->window.get());
        window_->window->resize(360, 480);
        window_->system.open_result = false;
        AuthorsTab *tab = open(button_maker());
        // Lets the layout settle first, so that an empty visible region means the hint is scrolled
        // out of sight and not merely unplaced.
        window_->run_frames(40);
        auto *hint = tab->findChild<QLabel *>(QStringLiteral("MailHint"));
        // The precondition of the test: were the hint already in view, the check after the click
        // would pass without any scrolling.
        QVERIFY(hint->visibleRegion().isEmpty());
        QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("MailButton")), Qt::LeftButton);
        QTRY_VERIFY(!hint->visibleRegion().isEmpty());
        // The whole hint has to be in view, not just its upper edge.
        QCOMPARE(hint->visibleRegion().boundingRect(), hint->rect());
    }

    void the_advert_block_keeps_only_a_button_data()
    {
        QTest::addColumn<int>("maker");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a button") << 0 << true;
        QTest::newRow("not a button") << 1 << false;
        QTest::newRow("nothing made") << 2 << false;
        QTest::newRow("no maker") << 3 << false;
    }
    void the_advert_block_keeps_only_a_button()
    {
        QFETCH(int, maker);
        QFETCH(bool, kept);
        // Becomes null when the widget is deleted, which lets the "not a button" row tell a
        // refused label that was destroyed from one that was merely left out of the block.
        QPointer<QWidget> made;
        std::function<QWidget *()> make;
        // Stays empty for maker 3, the case of a context without a factory; maker 2 has a factory
        // that returns null.
        if (maker == 0)
            make = [&made] { return made = new QPushButton(QStringLiteral("Поддержать")); };
        else if (maker == 1)
            make = [&made] { return made = new QLabel(QStringLiteral("не кнопка")); };
        else if (maker == 2)
            make = [] { return nullptr; };
        AuthorsTab *tab = open(make);
        QCOMPARE(tab->has_ads_button(), kept);
        auto *block = tab->findChild<QWidget *>(QStringLiteral("AdsBlock"));
        // The factories above set no object name, so finding the button under this one also shows
        // that it was named after being taken in.
        QCOMPARE(block->findChild<QWidget *>(QStringLiteral("AdsButton")) != nullptr, kept);
        QCOMPARE(block->findChild<QLabel *>(QStringLiteral("AdsCaption"))->text(), AuthorsRules::ADS_CAPTION);
        if (maker == 1)
            QVERIFY(!made);
    }

    // The advert label is long for a phone: at the largest scale it goes on over two lines at
    // the normal size, rather than being shrunk and cut short.
    void the_advert_label_is_shown_whole()
    {
        UiScale::set_factor(SettingsStore::SCALE_MAX);
        UIKit::apply_theme(window_->window.get());
        AuthorsTab *tab = open_with_the_app_button();
        window_->run_frames(40);
        auto *button = tab->findChild<AdsButton *>(QStringLiteral("AdsButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), AdsButton::DEFAULT_TEXT);
        // An equal size to the parent's font rules out that the text was shrunk to fit.
        QCOMPARE(button->font().pixelSize(), button->parentWidget()->font().pixelSize());
        const QFontMetrics metrics(button->font());
        // The label is wider than the button, so it cannot fit on one line; the height check below
        // then requires room for at least two.
        QVERIFY(metrics.horizontalAdvance(button->text()) > button->width());
        QVERIFY2(button->height() >= 2 * metrics.lineSpacing(), qPrintable(QString::number(button->height())));
    }

    void pictures_data() { PictureRows::add(); }
    void pictures()
    {
        PICTURE_ROW(theme, scale);
        UIKit::apply_theme(window_->window.get());
        open_with_the_app_button();
        window_->run_frames(40);
        // The picture only has to be saved; its content is not compared with anything here.
        QVERIFY(PictureRows::save(window_->window.get(), QStringLiteral("authors"), theme, scale));
    }

private:
    static std::function<QWidget *()> button_maker()
    {
        return [] {
            QPushButton *button = UIKit::button(QStringLiteral("Поддержать"));
            return button;
        };
    }
    AuthorsTab *open(std::function<QWidget *()> make_ads_button)
    {
        AuthorsContext context;
        // A bare pointer into window_, valid for the tab because the tab is a child of that same
        // window.
        context.system = &window_->system;
        context.make_ads_button = std::move(make_ads_button);
        auto *tab = new AuthorsTab(std::move(context), window_->window.get());
        tab->setGeometry(window_->window->rect());
        tab->show();
        // Handles the events posted by creating and showing the tab, so that a test can look up
        // and click its widgets straight away.
        QCoreApplication::processEvents();
        return tab;
    }

    // With the app's advert button, which follows an advertising service without a plugin.
    AuthorsTab *open_with_the_app_button()
    {
        ads_dir_ = std::make_unique<TempDataFolder>();
        plugins_ = std::make_unique<PluginRegistry>();
        ads_ = std::make_unique<AdsService>(*plugins_, window_->clock, ads_dir_->folder(), [] { return false; });
        // The factory keeps this bare pointer and the button a reference, so ads_ must not be
        // reset while the window still holds the button.
        AdsService *ads = ads_.get();
        return open([ads]() -> QWidget * { return new AdsButton(*ads, nullptr); });
    }

    // Implicit destruction would run from the last member up and take ads_ before the window, so
    // cleanup resets them explicitly instead.
    std::unique_ptr<LayerWindow> window_;
    std::unique_ptr<TempDataFolder> ads_dir_;
    std::unique_ptr<PluginRegistry> plugins_;
    std::unique_ptr<AdsService> ads_;
};

QTEST_MAIN(TstAuthorsTab)
#include "tst_authors_tab.moc"
