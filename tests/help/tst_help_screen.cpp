#include "fake_system_services.h"
#include "help/help_screen.h"
#include "picture_rows.h"
#include "test_clock.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/layer_host.h"
#include "ui/ui_kit.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TstHelpScreen : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        clock_ = std::make_unique<TestClock>();
        system_ = std::make_unique<FakeSystemServices>();
        kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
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
        kit_.reset();
        system_.reset();
        clock_.reset();
        UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    }

    void ten_sections_of_thirty_eight_points()
    {
        HelpScreen *help = open();
        QCOMPARE(help->objectName(), QStringLiteral("HelpScreen"));
        QCOMPARE(help->order(), 90);
        QCOMPARE(help->section_count(), 10);
        const QStringList items = help->all_items();
        QCOMPARE(items.size(), 38);
        QCOMPARE(help->findChildren<QWidget *>(QStringLiteral("HelpSection")).size(), 10);
        // The first three points are those of "Быстрый старт", the first card.
        auto *first = help->findChildren<QWidget *>(QStringLiteral("HelpSection")).first();
        const QList<QLabel *> labels = first->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Быстрый старт")));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(texts.contains(items.at(i)), qPrintable(items.at(i)));
        // The list scrolls; the page does not.
        auto *scroll = help->findChild<QScrollArea *>(QStringLiteral("HelpScroll"));
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void closing_says_closed_and_the_screen_goes_after_the_fade()
    {
        QPointer<HelpScreen> help = open();
        QSignalSpy closed(help.data(), &HelpScreen::closed);
        QTest::mouseClick(help->findChild<QPushButton *>(QStringLiteral("HelpCloseButton")), Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        QVERIFY(help);
        run_frames(6);
        QVERIFY(help);
        run_frames(10);
        QVERIFY(!help);
    }

    void taps_on_the_backdrop_reach_nothing_below()
    {
        HelpScreen *help = open();
        QSignalSpy pressed(below_, &QPushButton::clicked);
        QSignalSpy closed(help, &HelpScreen::closed);
        auto *dim = help->findChild<KitPanel *>(QStringLiteral("HelpDim"));
        QCOMPARE(dim->geometry(), window_->rect());
        QVERIFY(qAbs(dim->style()->fill.alphaF() - 0.9f) < 0.01f);
        QWidget *hit = window_->childAt(QPoint(3, 3));
        QVERIFY(hit && help->isAncestorOf(hit));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window_.get(), QPoint(3, 3)));
        QCOMPARE(pressed.size(), 0);
        QCOMPARE(closed.size(), 0);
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
        open();
        run_frames(40);
        QVERIFY(
            window_->grab().save(QDir(folder).filePath(QStringLiteral("help_screen_%1_%2.png").arg(theme).arg(scale))));
    }

private:
    HelpScreen *open()
    {
        auto *help = new HelpScreen;
        host_->add_layer(help);
        help->show();
        QCoreApplication::processEvents();
        return help;
    }
    void run_frames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            clock_->advance(FrameLoop::FRAME_MS);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<QWidget> window_;
    LayerHost *host_ = nullptr;
    QPushButton *below_ = nullptr;
};

QTEST_MAIN(TstHelpScreen)
#include "tst_help_screen.moc"
