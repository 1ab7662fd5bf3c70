// The chat window's conversation against one frame at 60 Hz (16.7 ms), its server played by
// the window's own hook so that only the window's work is timed:
//   open   = a conversation opened whose newest page holds 50 messages: the window shown, the
//            page merged, its rows built, the rows in view measured, the window laid out and
//            painted once (limit 1);
//   append = one message added to a conversation of 1,000 loaded messages and the window
//            painted (limit 1);
//   memory = the growth of the resident set while 10,000 messages come in pages of 50 through
//            "Загрузить раньше", each page drawn (limit 30 MB).
#include "bench_rounds.h"
#include "chat/chat_window.h"
#include "chat/message_list_view.h"
#include "fake_system_services.h"
#include "services/toast_sink.h"
#include "test_clock.h"
#include "ui/kit_platform.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QScrollBar>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 FRAME_NS = 16'666'667;
const QString ME = QStringLiteral("u-me");
const QString PEER = QStringLiteral("u-peer");

class NoToasts final : public ToastSink {
public:
    void show(ToastKind, const QString &) override {}
};

// Message n of a long conversation: both sides, texts of a chat's usual lengths, some links.
QJsonObject message(int n)
{
    static const QStringList texts{
        QStringLiteral("Добрый день!"),
        QStringLiteral("Завтра в 10:30 у автодрома, не опаздывайте."),
        QStringLiteral("Хорошо, буду. Взять справку и паспорт?"),
        QStringLiteral("Да. Маршрут экзамена: https://school.example/routes/7 — посмотрите заранее, там два "
                       "сложных перекрёстка и разворот у школы."),
        QStringLiteral("Спасибо!"),
    };
    const bool own = n % 3 == 0;
    return QJsonObject{
        {"id", QStringLiteral("m%1").arg(n, 6, 10, QLatin1Char('0'))},
        {"senderId", own ? ME : PEER},
        {"senderName", own ? QStringLiteral("Я") : QStringLiteral("Анна Петрова")},
        {"createdAt", QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(60 * n).toString(Qt::ISODate)},
        {"text", texts.at(n % texts.size())},
        {"readBy", own && n % 2 ? QJsonArray{PEER} : QJsonArray{}}};
}

// A server of `total` messages, answering pages of 50 by "before".
ApiHook pages_of(int total)
{
    return [total](QString, QString, ApiQuery query, QJsonValue) -> QCoro::Task<ApiOutcome> {
        int end = total + 1;
        for (const auto &[name, value] : query) {
            if (name == QLatin1String("before"))
                end = value.toString().mid(1).toInt();
        }
        const int begin = std::max(1, end - 50);
        QJsonArray page;
        for (int n = begin; n < end; ++n)
            page.append(message(n));
        ApiOutcome outcome;
        outcome.ok = true;
        outcome.status = 200;
        outcome.data = QJsonObject{{"messages", page}, {"hasMore", begin > 1}};
        co_return outcome;
    };
}

// One frame: the calls the work left queued (the scroll to the newest message), the layout,
// and one paint of the whole window.
void paint(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    window->grab();
}

// Outside the timed work: the repaint the window itself asked for, so that it is not charged
// to the next round.
void flush()
{
    QCoreApplication::processEvents();
}

qint64 resident_bytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

struct Window {
    std::unique_ptr<QWidget> host;
    ChatWindow *chat = nullptr;
};

Window make_window(TestClock &clock, NoToasts &toasts, FakeSystemServices &system, int total)
{
    Window out;
    out.host = std::make_unique<QWidget>();
    out.host->resize(412, 860);
    out.host->setAttribute(Qt::WA_DontShowOnScreen);
    ChatWindowContext context;
    context.clock = &clock;
    context.toasts = &toasts;
    context.user = [] { return QJsonObject{{"id", ME}}; };
    context.can_chat = [] { return true; };
    out.chat = new ChatWindow(std::move(context), &system, {}, out.host.get());
    out.chat->setGeometry(out.host->rect());
    out.chat->set_api_hook(pages_of(total));
    out.host->show();
    out.chat->open_list();
    paint(out.host.get());
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestClock clock;
    FakeSystemServices system;
    KitPlatform kit(system, clock);
    NoToasts toasts;

    // open
    {
        Window window = make_window(clock, toasts, system, 50);
        int round_no = 0;
        const auto round = [&] {
            // Another chat each round, so that nothing of the last one is reused.
            const QString chat = QStringLiteral("chat-%1").arg(++round_no);
            // As the shell does: the window shown, then the chat opened in it.
            const qint64 ns = bench::time_ns([&] {
                window.chat->show();
                QCoro::waitFor(window.chat->model().open_chat(chat));
                paint(window.host.get());
            });
            window.chat->close();
            flush();
            return bench::Sample{ns, FRAME_NS};
        };
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, round);
        std::printf("conversation opened on a page of 50 messages: %.2f ms, one frame 16.7 ms; %s\n", c.a_ms,
                    bench::ratio_text(c, 1).c_str());
    }

    // append
    {
        Window window = make_window(clock, toasts, system, 1000);
        ChatWindowModel &model = window.chat->model();
        QCoro::waitFor(model.open_chat(QStringLiteral("chat-1")));
        while (model.conversation().has_more())
            QCoro::waitFor(model.load_older());
        paint(window.host.get());
        int next = 1001;
        const auto round = [&] {
            const QJsonObject live = message(next++);
            const qint64 ns = bench::time_ns([&] {
                model.conversation().append(live);
                paint(window.host.get());
            });
            flush();
            return bench::Sample{ns, FRAME_NS};
        };
        const bench::Comparison c = bench::run_rounds(bench::ROUNDS, round);
        std::printf("one message appended to 1,000 loaded (%d rows): %.2f ms, one frame 16.7 ms; %s\n",
                    window.chat->conversation_view().list->row_count(), c.a_ms, bench::ratio_text(c, 1).c_str());
    }

    // memory
    {
        Window window = make_window(clock, toasts, system, 10000);
        ChatWindowModel &model = window.chat->model();
        QCoro::waitFor(model.open_chat(QStringLiteral("chat-warm")));
        model.close();
        paint(window.host.get());
        const qint64 before = resident_bytes();
        window.chat->show();
        QCoro::waitFor(model.open_chat(QStringLiteral("chat-1")));
        paint(window.host.get());
        qint64 slowest_ns = 0;
        while (model.conversation().has_more()) {
            slowest_ns = std::max(slowest_ns, bench::time_ns([&] {
                                      QCoro::waitFor(model.load_older());
                                      paint(window.host.get());
                                  }));
        }
        const qint64 after = resident_bytes();
        std::printf("10,000 messages loaded (%d held, %d rows): resident set grew by %.1f MB; limit 30 MB; "
                    "slowest page drawn %.1f ms\n",
                    model.conversation().size(), window.chat->conversation_view().list->row_count(),
                    double(after - before) / (1024.0 * 1024.0), slowest_ns / 1e6);
    }
    return 0;
}
