#include "fake_system_services.h"
#include "onboarding/onboarding_overlay.h"
#include "picture_rows.h"
#include "platform/ini_store.h"
#include "settings/settings_store.h"
#include "temp_data_folder.h"
#include "test_clock.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/layer_host.h"
#include "ui/ui_kit.h"

#include <QDir>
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
        dir_ = std::make_unique<TempDataFolder>();
        clock_ = std::make_unique<TestClock>();
        system_ = std::make_unique<FakeSystemServices>();
        kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
        settings_ = std::make_unique<SettingsStore>(dir_->path(QStringLiteral("settings.cfg")), *clock_, 1);
        UIKit::set_theme_mode(UIKit::MODE_DARK);
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 800);
        host_ = new LayerHost(window_.get());
        below_ = new QPushButton(QStringLiteral("ниже"), window_.get());
        below_->setGeometry(0, 0, 400, 800);
        window_->show();
    }
    void cleanup()
    {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settings_.reset();
        kit_.reset();
        system_.reset();
        clock_.reset();
        dir_.reset();
        UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    }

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
        overlay->go_to(6);
        QCOMPARE(label("OnboardingTitle"), seventh);
        QCOMPARE(overlay->findChild<QWidget *>(QStringLiteral("OnboardingDots"))->findChildren<KitPanel *>().size(),
                 count);
    }

    void the_forward_button_walks_to_the_end_and_finishes_once()
    {
        QPointer<OnboardingOverlay> overlay = open(QStringLiteral("teacher"));
        QSignalSpy finished(overlay.data(), &OnboardingOverlay::finished);
        auto *next = overlay->findChild<QPushButton *>(QStringLiteral("OnboardingNext"));
        QCOMPARE(next->text(), QStringLiteral("Далее"));
        for (int i = 0; i < overlay->slide_count() - 1; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(overlay->current_index(), 8);
        QCOMPARE(next->text(), QStringLiteral("Начать"));
        QCOMPARE(overlay->findChild<QWidget *>(QStringLiteral("Dot8"))->width(), UIKit::px(20));
        QCOMPARE(overlay->findChild<QWidget *>(QStringLiteral("Dot0"))->width(), UIKit::px(8));
        QVERIFY(!settings_->onboarding_done());

        QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(overlay->is_finished());
        QCOMPARE(finished.size(), 1);
        const std::optional<IniFile> file = IniStore::load(dir_->path(QStringLiteral("settings.cfg")));
        QVERIFY(file);
        QCOMPARE(file->value(QStringLiteral("onboarding"), QStringLiteral("done")), QJsonValue(true));

        // Presses during the fade change nothing.
        QTest::mouseClick(next, Qt::LeftButton);
        overlay->skip();
        QCOMPARE(finished.size(), 1);
        run_frames(20);
        QVERIFY(!overlay);
    }

    void skip_finishes_from_the_first_slide()
    {
        QPointer<OnboardingOverlay> overlay = open(QStringLiteral("student"));
        QSignalSpy finished(overlay.data(), &OnboardingOverlay::finished);
        QTest::mouseClick(overlay->findChild<QPushButton *>(QStringLiteral("OnboardingSkip")), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QVERIFY(settings_->onboarding_done());
        run_frames(20);
        QVERIFY(!overlay);
    }

    void go_to_clamps_to_the_slides_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("below") << -3 << 0;
        QTest::newRow("inside") << 4 << 4;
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
        QSignalSpy pressed(below_, &QPushButton::clicked);
        auto *dim = overlay->findChild<KitPanel *>(QStringLiteral("OnboardingDim"));
        QCOMPARE(dim->geometry(), window_->rect());
        QVERIFY(dim->style()->fill.alphaF() > 0.8f);
        QCOMPARE(dim->style()->fill.red(), 0);

        run_frames(40);
        auto *card = overlay->findChild<QWidget *>(QStringLiteral("OnboardingCard"));
        const QPoint centre = card->mapTo(window_.get(), card->rect().center());
        QVERIFY(qAbs(centre.x() - window_->width() / 2) <= 2);
        QVERIFY2(qAbs(centre.y() - window_->height() / 2) <= 2, qPrintable(QString::number(centre.y())));
        QVERIFY(card->width() >= UIKit::px(320));

        // A tap beside the card lands on the overlay, not on what lies below.
        QWidget *hit = window_->childAt(QPoint(5, 5));
        QVERIFY(hit && overlay->isAncestorOf(hit));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window_.get(), QPoint(5, 5)));
        QCOMPARE(pressed.size(), 0);
        QCOMPARE(overlay->current_index(), 0);
    }

    void back_key_skips()
    {
        QPointer<OnboardingOverlay> overlay = open(QStringLiteral("student"));
        QTest::keyClick(overlay.data(), Qt::Key_Escape);
        QVERIFY(overlay->is_finished());
        QVERIFY(settings_->onboarding_done());
    }

    void pictures_data() { PictureRows::add(); }
    void pictures()
    {
        QFETCH(QString, theme);
        QFETCH(double, scale);
        const QString folder = PictureRows::folder();
        if (folder.isEmpty())
            QSKIP("set ZORVEL_SHOTS_DIR to write the screenshots");
        PictureRows::apply(theme, scale);
        UIKit::apply_theme(window_.get());
        OnboardingOverlay *overlay = open(QStringLiteral("teacher"));
        overlay->go_to(1);
        run_frames(40);
        QVERIFY(
            window_->grab().save(QDir(folder).filePath(QStringLiteral("onboarding_%1_%2.png").arg(theme).arg(scale))));
    }

private:
    OnboardingOverlay *open(const QString &role)
    {
        auto *overlay = new OnboardingOverlay(role, settings_.get());
        host_->add_layer(overlay);
        overlay->show();
        QCoreApplication::processEvents();
        return overlay;
    }
    QString label(const char *name) const { return window_->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    void run_frames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            clock_->advance(FrameLoop::FRAME_MS);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<QWidget> window_;
    LayerHost *host_ = nullptr;
    QPushButton *below_ = nullptr;
};

QTEST_MAIN(TstOnboardingOverlay)
#include "tst_onboarding_overlay.moc"
