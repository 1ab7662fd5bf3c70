/*
 * Gives a test its running window and the helpers that reach widgets by object name. start_help()
 * must succeed before anything else is used; a test then adjusts user_, guest_ or the school data
 * and builds its screen under host_. find(), text() and click() look below host_, and
 * finish_motion() moves time on. stop_help() takes it all down again.
 */
#pragma once

#include "api_fixture.h"
#include "ui/kit_platform.h"
#include "ui/kit_motion.h"
#include "ui/ui_kit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

// A phone-sized window over the school server on loopback, the kit on the test clock, and the
// signed-in user the screens read: what the help section's and the form's tests start from.
class HelpFixture : public ApiFixture {
protected:
    bool start_help()
    {
        // On failure kit_ and host_ are not made, so the caller has to check the result.
        if (!start_api(QStringLiteral("access-1"), QStringLiteral("refresh-1"), true))
            return false;
        kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
        user_ = QJsonObject{{"id", SELF}, {"fullName", "Иванов Иван"}, {"schoolId", "s1"}};
        guest_ = false;
        host_ = std::make_unique<QWidget>();
        UIKit::apply_theme(host_.get());
        host_->resize(400, 860);
        return true;
    }

    void stop_help()
    {
        // The window goes first, and objects left to deleteLater() are destroyed by the next line,
        // while the kit and the server connection still exist.
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kit_.reset();
        stop_api();
    }

    SchoolModel &school() { return school_->model(); }

    static QJsonArray sample_schools()
    {
        // The entries differ on purpose: s2 has no name, s3 has a phone without digits, and some
        // texts have blanks around them.
        return QJsonArray{
            QJsonObject{{"id", "s1"},
                        {"name", "Автошкола «Перекрёсток»"},
                        {"address", " ул. Ленина, 12 "},
                        {"phone", "+7 (900) 123-45-67 доб. 2"},
                        {"email", "info@perekrestok.example"},
                        {"description", "Категории A, B и C, свой автодром."}},
            QJsonObject{{"id", "s2"}, {"phone", " 8 800 555-01-02 "}},
            QJsonObject{{"id", "s3"}, {"name", "Старт"}, {"phone", "-"}},
        };
    }

    // Lets the kit's entrance animations run to their end.
    void finish_motion()
    {
        // Time moves in 40 single frames, not in one jump.
        for (int i = 0; i < 40; ++i)
            clock_->advance(FrameLoop::FRAME_MS);
        QCoreApplication::processEvents();
    }

    template <typename W>
    W *find(const char *name) const
    {
        W *widget = host_->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    QString text(const char *name) const { return find<QLabel>(name)->text(); }
    void click(const char *name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }

    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<QWidget> host_;
    QJsonObject user_;
    bool guest_ = false;
};
