/*
 * Runs the onboarding tour in a real window and checks its slides, buttons, backdrop, keys and
 * stored flag. Before each test init builds a fresh folder, window and settings store; open() then
 * puts an overlay on the window's layer host, and the test drives it with clicks, keys or direct
 * calls. Finishing writes a flag through the store, which is read back both from the store and
 * from the file on disk. The overlay goes away by itself after a fade, so tests that finish it
 * hold it in a QPointer and run frames until that turns null.
 */
#include "layer_fixture.h"
#include "onboarding/onboarding_overlay.h"
#include "picture_rows.h"
#include "platform/ini_store.h"
#include "settings/settings_store.h"
#include "temp_data_folder.h"
#include "ui/kit_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TstOnboardingOverlay : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The order matters: the store's path comes from the folder and its clock from the window,
        // so both must exist before it.
        dir_ = std::make_unique<TempDataFolder>();
        UIKit::set_theme_mode(UIKit::MODE_DARK);
        window_ = std::make_unique<LayerWindow>();
        settings_ = std::make_unique<SettingsStore>(dir_->path(QStringLiteral("settings.cfg")), window_->clock, 1);
    }
    void cleanup()
    {
        // Taken down in the reverse order of init, the store before the clock and the folder it
        // was built from.
        settings_.reset();
        window_.reset();
        // Objects left to deleteLater are destroyed now, while the folder still exists, and do not
        // leak into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dir_.reset();
        // The scale factor is static and outlives the window, so a picture row's scale would
        // otherwise reach the next test.
        UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    }

    // The lists differ at index 6, the seventh slide: teacher and the two admin roles have 9
    // slides and one of their own there. Guest and an empty role expect the same as a student, 8
    // slides.
    void slides_follow_the_role_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("seventh");
        QTest::newRow("student") << "student" << 8 << "Расписание в файл";
        QTest::newRow("teacher") << "teacher" << 9 << "Журнал занятий";
        QTest::newRow("admin") << "admin" << 9 << "Пользователи и роли";
        QTest::newRow("superadmin") << "superadmin" << 9 << "Пользователи и роли";
        QTest::newRow("guest") << "guest" << 8 << "Расписание в файл";
        QTest::newRow("no role") << "" << 8 << "Расписание в файл";
    }
    void slides_follow_the_role()
    {
        QFETCH(QString, role);
        QFETCH(int, count);
        QFETCH(QString, seventh);
        OnboardingOverlay *overlay = open(role);
        QCOMPARE(overlay->slide_count(), count);
        QCOMPARE(OnboardingOverlay::build_slides(role).at(6).title, seventh);
        QCOMPARE(OnboardingOverlay::build_slides(role).first().title, QStringLiteral("Плитки-разделы"));
        // The list is checked through build_slides and then through the label on screen, so a
        // right list shown at the wrong place fails too.
        overlay->go_to(6);
        QCOMPARE(label("OnboardingTitle"), seventh);
        QCOMPARE(overlay->findChild<QWidget *>(QStringLiteral("OnboardingDots"))->findChildren<KitPanel *>().size(),
                 count);
    }

    void the_forward_button_walks_to_the_end_and_finishes_once()
    {
        // The overlay is deleted during the test; a QPointer turns null then, where a plain
        // pointer would dangle.
        QPointer<OnboardingOverlay> overlay = open(QStringLiteral("teacher"));
        QCOMPARE(overlay->objectName(), QStringLiteral("OnboardingOverlay"));
        QCOMPARE(overlay->order(), 100);
        QSignalSpy finished(overlay.data(), &OnboardingOverlay::finished);
        // The owner that hears finished finds the flag stored already.
        bool stored_first = false;
        // The lambda runs inside the emission, so it sees the store as it is at the very moment of
        // the signal.
        connect(overlay.data(), &OnboardingOverlay::finished, this,
                [&] { stored_first = settings_->onboarding_done(); });
        auto *next = overlay->findChild<QPushButton *>(QStringLiteral("OnboardingNext"));
        QCOMPARE(next->text(), QStringLiteral("Далее"));
        // A teacher has 9 slides, so 8 clicks lead from index 0 to index 8, the last one, without
        // finishing.
        for (int i = 0; i < overlay->slide_count() - 1; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(overlay->current_index(), 8);
        QCOMPARE(next->text(), QStringLiteral("Начать"));
        // The dot of the current slide is the wide one, 20 units against 8, both passed through
        // the UI scale.
        QCOMPARE(overlay->findChild<QWidget *>(QStringLiteral("Dot8"))->width(), UIKit::px(20));
        QCOMPARE(overlay->findChild<QWidget *>(QStringLiteral("Dot0"))->width(), UIKit::px(8));
        // Reaching the last slide stores nothing; it takes one more press.
        QVERIFY(!settings_->onboarding_done());

        QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(overlay->is_finished());
        QCOMPARE(finished.size(), 1);
        QVERIFY(stored_first);
        // Read from disk and not from the store, to show that the flag was written and not just
        // remembered.
        const std::optional<IniFile> file = IniStore::load(dir_->path(QStringLiteral("settings.cfg")));
        QVERIFY(file);
        QCOMPARE(file->value(QStringLiteral("onboarding"), QStringLiteral("done")), QJsonValue(true));

        // Presses during the fade change nothing.
        QTest::mouseClick(next, Qt::LeftButton);
        overlay->skip();
        QCOMPARE(finished.size(), 1);
        window_->run_frames(20);
        QVERIFY(!overlay);
    }

    void skip_finishes_from_the_first_slide()
    {
        QPointer<OnboardingOverlay> overlay = open(QStringLiteral("student"));
        QSignalSpy finished(overlay.data(), &OnboardingOverlay::finished);
        QTest::mouseClick(overlay->findChild<QPushButton *>(QStringLiteral("OnboardingSkip")), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QVERIFY(settings_->onboarding_done());
        window_->run_frames(20);
        QVERIFY(!overlay);
    }

    void go_to_clamps_to_the_slides_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("below") << -3 << 0;
        QTest::newRow("inside") << 4 << 4;
        // A student has 8 slides, so 99 ends at index 7 and -3 at index 0.
        QTest::newRow("above") << 99 << 7;
    }
    void go_to_clamps_to_the_slides()
    {
        QFETCH(int, index);
        QFETCH(int, shown);
        OnboardingOverlay *overlay = open(QStringLiteral("student"));
        overlay->go_to(index);
        QCOMPARE(overlay->current_index(), shown);
        QCOMPARE(label("OnboardingTitle"), OnboardingOverlay::build_slides(QStringLiteral("student")).at(shown).title);
    }

    void the_backdrop_covers_the_window_and_swallows_taps()
    {
        OnboardingOverlay *overlay = open(QStringLiteral("student"));
        QSignalSpy pressed(window_->high_button, &QPushButton::clicked);
        auto *dim = overlay->findChild<KitPanel *>(QStringLiteral("OnboardingDim"));
        QCOMPARE(dim->geometry(), window_->window->rect());
        QVERIFY(dim->style()->fill.alphaF() > 0.8f);
        QCOMPARE(dim->style()->fill.red(), 0);

        // Positions are measured after 40 frames, so that an opening motion does not count as a
        // card off centre.
        window_->run_frames(40);
        auto *card = overlay->findChild<QWidget *>(QStringLiteral("OnboardingCard"));
        const QPoint centre = window_->centre_of(card);
        // Two pixels are allowed for the halves lost in whole-number division.
        QVERIFY(qAbs(centre.x() - window_->window->width() / 2) <= 2);
        QVERIFY2(qAbs(centre.y() - window_->window->height() / 2) <= 2, qPrintable(QString::number(centre.y())));
        QVERIFY(card->width() >= UIKit::px(320));

        // A tap beside the card lands on the overlay, not on the button below.
        const QPoint over_button = window_->centre_of(window_->high_button);
        QWidget *hit = window_->window->childAt(over_button);
        QVERIFY(hit && overlay->isAncestorOf(hit));
        window_->tap(over_button);
        QCOMPARE(pressed.size(), 0);
        // The tap must not reach the button, nor may it move the tour on.
        QCOMPARE(overlay->current_index(), 0);
    }

    // The tour takes the keys from the control below that had the focus: Tab stays on the
    // tour, the back key skips it, and the focus goes back when it has gone.
    void the_keys_reach_the_tour_and_the_back_key_skips()
    {
        window_->window->activateWindow();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // checks below need this wait.
        QVERIFY(QTest::qWaitForWindowActive(window_->window.get()));
        window_->high_button->setFocus();
        QPointer<OnboardingOverlay> overlay = open(QStringLiteral("student"));
        // The focus is checked before each Tab, so a key that led out of the tour is caught in the
        // next round.
        for (int i = 0; i < 4; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus && (focus == overlay || overlay->isAncestorOf(focus)));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(overlay->is_finished());
        QVERIFY(settings_->onboarding_done());
        window_->run_frames(20);
        QVERIFY(!overlay);
        QCOMPARE(QApplication::focusWidget(), window_->high_button);
    }

    void pictures_data() { PictureRows::add(); }
    void pictures()
    {
        PICTURE_ROW(theme, scale);
        // The row's theme goes on the window before the overlay is built in it.
        UIKit::apply_theme(window_->window.get());
        OnboardingOverlay *overlay = open(QStringLiteral("teacher"));
        overlay->go_to(1);
        window_->run_frames(40);
        QVERIFY(PictureRows::save(window_->window.get(), QStringLiteral("onboarding"), theme, scale));
    }

private:
    // Tests never delete the returned overlay. Events are processed once, so that it is shown and
    // laid out before a test measures or clicks it.
    OnboardingOverlay *open(const QString &role)
    {
        auto *overlay = new OnboardingOverlay(role, settings_.get());
        window_->host->add_layer(overlay);
        overlay->show();
        QCoreApplication::processEvents();
        return overlay;
    }
    // The name must belong to an existing label, as the result of the search is used at once.
    QString label(const char *name) const
    {
        return window_->window->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    // Members are destroyed from the last to the first, so this order matches the one in cleanup.
    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<LayerWindow> window_;
    std::unique_ptr<SettingsStore> settings_;
};

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TstOnboardingOverlay)
#include "tst_onboarding_overlay.moc"
