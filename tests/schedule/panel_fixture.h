#pragma once

#include "api_fixture.h"
#include "recording_toasts.h"
#include "schedule/schedule_panel.h"
#include "schedule/slot_cache.h"
#include "school_slot_routes.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QTest>
#include <QWidget>

#include <memory>

// What every schedule panel test stands on: the fake school on loopback, the kit, one slot
// store over the data folder, a host window and the signed-in user the panels read.
class PanelFixture : public ApiFixture {
protected:
    bool start_panels(const QDateTime &utc_now)
    {
        if (!start_api(QStringLiteral("access-1"), QStringLiteral("refresh-1"), true))
            return false;
        clock_->set_utc(utc_now);
        kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
        store_ = SlotStore::create(dir_->path(SlotStore::FILE_NAME), *clock_);
        host_ = std::make_unique<QWidget>();
        UIKit::apply_theme(host_.get());
        host_->resize(400, 860);
        toasts_.shown.clear();
        return true;
    }

    // The instructor "i1" and the student "st1" most tests meet.
    void add_school_people()
    {
        school_->model().add_user(QJsonObject{{"id", "i1"}, {"fullName", "Инструктор"}, {"role", "teacher"}});
        school_->model().add_user(QJsonObject{{"id", "st1"}, {"fullName", "Петров Пётр"}, {"role", "student"}});
    }

    void stop_panels()
    {
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store_.reset();
        kit_.reset();
        stop_api();
    }

    void sign_in_as(const QString &role, const QJsonObject &extra = {})
    {
        user_ = QJsonObject{{"id", SELF}, {"fullName", "Я"}, {"role", role}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            user_.insert(it.key(), it.value());
        role_ = role;
        school_->model().add_user(user_);
    }

    // The panel reads the user, the role and the cache afresh each time, as in the app.
    SchedulePanelContext panel_context(std::function<void(const QString &)> interstitial = {})
    {
        return SchedulePanelContext{*clock_,
                                    api_.get(),
                                    [this] { return user_; },
                                    [this] { return role_; },
                                    [this] { return SlotCache(store_); },
                                    &toasts_,
                                    std::move(interstitial)};
    }

    void set_online(bool on)
    {
        if (on)
            server_->route("GET", "/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
        else
            server_->route("GET", "/health", FakeReply::error(503, "DOWN", "down"));
        QCoro::waitFor(api_->check_health());
        QCOMPARE(api_->health_online(), on);
    }

    SlotCache cache() const { return SlotCache(store_); }

    // The school model's slot of that id; empty when it has none.
    QJsonObject model_slot(const QString &id) const
    {
        const int at = SchoolSlots::find_slot(school_->model(), id);
        return at < 0 ? QJsonObject() : school_->model().lesson_slots.at(at).toObject();
    }

    std::unique_ptr<KitPlatform> kit_;
    std::unique_ptr<QWidget> host_;
    std::shared_ptr<SlotStore> store_;
    RecordingToasts toasts_;
    QJsonObject user_;
    QString role_;
};
