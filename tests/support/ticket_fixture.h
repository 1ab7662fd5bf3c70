#pragma once

#include "fake_system_services.h"
#include "settings/ui_scale.h"
#include "temp_data_folder.h"
#include "test_clock.h"
#include "tickets/ticket_progress.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/layer_host.h"
#include "ui/ui_kit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QWidget>

#include <memory>

// A ticket of `count` questions of three answers, the right one of question n at n % 3; the
// category and the title only where given.
inline QJsonObject numbered_ticket(const QString &id, const QString &category, int count, const QString &title = {})
{
    QJsonArray questions;
    for (int n = 1; n <= count; ++n) {
        questions.append(QJsonObject{{"id", QStringLiteral("%1q%2").arg(id).arg(n)},
                                     {"number", n},
                                     {"text", QStringLiteral("Что означает этот знак в случае номер %1?").arg(n)},
                                     {"answers", QJsonArray{"Первый", "Второй", "Третий"}},
                                     {"correct", n % 3}});
    }
    QJsonObject out{{"id", id}, {"questions", questions}};
    if (!category.isEmpty())
        out.insert("category", category);
    if (!title.isEmpty())
        out.insert("title", title);
    return out;
}

// What every test of the tickets screens stands on: the test clock on a fixed morning, the kit,
// the shared progress state and a catalogue in a data folder of the test's own, and a
// phone-sized window whose widgets the test finds by name.
class TicketFixture {
protected:
    void start_tickets()
    {
        dir_ = std::make_unique<TempDataFolder>();
        clock_ = std::make_unique<TestClock>();
        clock_->set_utc(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        system_ = std::make_unique<FakeSystemServices>();
        kit_ = std::make_unique<KitPlatform>(*system_, *clock_);
        progress_ = TicketProgress::open(dir_->path(TicketProgress::FILE_NAME), clock_.get());
    }

    // The window goes first: its screens run on the clock and the kit.
    void stop_tickets()
    {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        progress_.reset();
        kit_.reset();
        system_.reset();
        clock_.reset();
        dir_.reset();
        UiScale::set_factor(UiScale::DEFAULT_FACTOR);
        UIKit::set_theme_mode(UIKit::MODE_DARK);
    }

    // The catalogue file over the tickets given; its path.
    QString write_catalogue(const QJsonArray &tickets)
    {
        dir_->write("tickets.json", QJsonDocument(QJsonObject{{"tickets", tickets}}).toJson());
        return dir_->path("tickets.json");
    }

    // A new window in place of the old one, not yet shown.
    QWidget *new_window(int height = 800)
    {
        window_.reset();
        window_ = std::make_unique<QWidget>();
        window_->resize(400, height);
        return window_.get();
    }

    // A shown window with layers over a section, as the shell holds the tickets section that
    // owns the overlays; the section.
    QWidget *open_section(int height = 800)
    {
        new LayerHost(new_window(height));
        auto *section = new QWidget(window_.get());
        section->resize(400, height);
        window_->show();
        return section;
    }

    void settle()
    {
        // New cards show once the event loop has run, and then come in on the kit's clock.
        QCoreApplication::processEvents();
        clock_->advance(1000);
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return window_->findChild<T *>(name);
    }
    QString text(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    static QString chip_text(const QWidget *chip)
    {
        auto *label = chip ? chip->findChild<QLabel *>() : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    }
    QString chip_text(const QString &name) const { return chip_text(find<KitPanel>(name)); }

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<KitPlatform> kit_;
    std::shared_ptr<TicketProgress> progress_;
    std::unique_ptr<QWidget> window_;
};
