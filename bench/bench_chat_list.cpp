// Ratios of the chat list to frames at 60 Hz (16.7 ms), measured in one run:
//   open = the list built over a reply of 2,000 chats, laid out and painted, and painted again
//          once its rows' entrance has played through on a test clock, against three frames
//          (limit 1);
//   live = one presence event from the chat socket, its row redrawn in the shown window,
//          against one frame (limit 1).
#include "bench_paint.h"
#include "bench_rounds.h"
#include "chat/chat_list.h"
#include "chat/chat_list_rows.h"
#include "fake_system_services.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 FRAME_NS = 16'666'667;
constexpr int CHATS = 2000;

QJsonObject chats_reply()
{
    const QStringList roles{"student", "teacher", "admin"};
    QJsonArray chats;
    for (int i = 0; i < CHATS; ++i) {
        chats.append(QJsonObject{{"id", QStringLiteral("c-%1").arg(i)},
                                 {"peer",
                                  QJsonObject{{"id", QStringLiteral("u-%1").arg(i)},
                                              {"fullName", QStringLiteral("Собеседник номер %1").arg(i)},
                                              {"role", roles.at(i % 3)},
                                              {"online", i % 4 == 0},
                                              {"lastSeen", "2026-12-30T08:15:00Z"}}},
                                 {"lastMessage",
                                  QJsonObject{{"text", QStringLiteral("Сообщение %1 о занятии в среду в 10:00").arg(i)},
                                              {"createdAt", "2026-12-31T09:30:00Z"}}},
                                 {"unreadCount", i % 5}});
    }
    return QJsonObject{{"chats", chats}};
}

void paint(QWidget *window)
{
    bench::paint_window(window);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestClock clock;
    FakeSystemServices system;
    KitPlatform kit(system, clock);
    const QJsonObject reply = chats_reply();
    const ApiHook hook = [reply](QString, QString, ApiQuery, QJsonValue) -> QCoro::Task<ApiOutcome> {
        ApiOutcome outcome;
        outcome.ok = true;
        outcome.status = 200;
        outcome.data = reply;
        co_return outcome;
    };
    auto make_window = [] {
        auto window = std::make_unique<QWidget>();
        window->resize(412, 860);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        UIKit::apply_theme(window.get());
        return window;
    };
    auto make_list = [&](QWidget *window) {
        auto *list =
            new ChatList(ChatListContext{ApiRoute(nullptr, hook), clock, [] { return true; }}, nullptr, window);
        new ParentFill(list);
        return list;
    };

    // open
    {
        const auto round = [&] {
            std::unique_ptr<QWidget> window;
            const qint64 first_ns = bench::time_ns([&] {
                window = make_window();
                ChatList *list = make_list(window.get());
                window->show();
                QCoreApplication::processEvents();
                if (list->view().rows->row_count() != CHATS)
                    std::fprintf(stderr, "chat list benchmark: the rows did not come\n");
                paint(window.get());
            });
            // The entrance's frames come one by one over the next 0.6 s, each its own frame; the
            // paint of the rows once they are all in is charged, the clock's stepping is not.
            clock.advance(1000);
            const qint64 whole_ns = bench::time_ns([&] { paint(window.get()); });
            const qint64 ns = first_ns + whole_ns;
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return bench::Sample{ns, 3 * FRAME_NS};
        };
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, round);
        std::printf("chat list of 2,000 chats opened and painted: %.2f ms, three frames 50.0 ms; %s\n", c.a_ms,
                    bench::ratio_text(c, 1).c_str());
    }

    // live
    {
        auto window = make_window();
        window->setAttribute(Qt::WA_DontShowOnScreen, false);
        ChatList *list = make_list(window.get());
        window->show();
        QCoreApplication::processEvents();
        clock.advance(1000);
        paint(window.get());
        QCoreApplication::processEvents();
        ChatListModel &model = list->model();
        bool online = false;
        int painted = 0;
        const auto round = [&] {
            online = !online;
            const int row = 1;
            const qint64 ns = bench::time_ns([&] {
                model.on_presence_changed(model.rows().at(row).chat_id, model.rows().at(row).peer_id, online,
                                          QString());
                QCoreApplication::processEvents();
            });
            painted = std::max(painted, list->view().rows->painted_rows());
            return bench::Sample{ns, FRAME_NS};
        };
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, round);
        std::printf("one chat row redrawn after a live presence event: %.2f ms (rows painted: %d), one frame 16.7 ms; "
                    "%s\n",
                    c.a_ms, painted, bench::ratio_text(c, 1).c_str());
    }
    return 0;
}
