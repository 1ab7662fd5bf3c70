// The message search against frames, its server played by the window's own hook so that only
// the window's work is timed, over a conversation of 10,000 loaded messages:
//   letter = a letter typed in the search field, each text matching more than 100 messages: the
//            matches found among the 10,000, the 100 result rows built and the window laid out
//            and painted once, against three frames at 60 Hz (50 ms, limit 1).
#include "bench_rounds.h"
#include "chat/chat_search_layer.h"
#include "chat/chat_search_model.h"
#include "chat/chat_window.h"
#include "fake_system_services.h"
#include "services/toast_sink.h"
#include "test_clock.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"

#include <QApplication>
#include <QCoroTask>
#include <QJsonArray>

#include <cstdio>
#include <memory>

namespace {

// Three frames of 1/60 s each: 3 × 16.67 ms.
constexpr qint64 STALL_NS = 50'000'000;
// message() and the window's signed-in user share this id, which is what makes a third of the
// messages the user's own.
const QString ME = QStringLiteral("u-me");
const QString PEER = QStringLiteral("u-peer");

class NoToasts final : public ToastSink {
public:
    void show(ToastKind, const QString &) override {}
};

// The result depends on n alone, so a message is the same whichever page asks for it. Ids are
// padded to six digits (7 gives m000007), so they sort as text in the order of their numbers, and
// the times run one minute apart.
QJsonObject message(int n)
{
    // The first and third texts hold the whole search word. From "авт" on only they match, 6,666
    // of the 10,000 messages; the second still matches "а" and "ав" through "справку".
    static const QStringList texts{
        QStringLiteral("Завтра в 10:30 у автодрома, не опаздывайте."),
        QStringLiteral("Хорошо, буду. Взять справку и паспорт?"),
        QStringLiteral("Маршрут экзамена: https://school.example/routes/7 — посмотрите заранее, там два сложных "
                       "перекрёстка и разворот у автодрома, потом обратно к школе по главной улице."),
    };
    const bool own = n % 3 == 0;
    return QJsonObject{
        {"id", QStringLiteral("m%1").arg(n, 6, 10, QLatin1Char('0'))},
        {"senderId", own ? ME : PEER},
        {"senderName", own ? QStringLiteral("Я") : QStringLiteral("Анна Петрова")},
        {"createdAt", QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(60 * n).toString(Qt::ISODate)},
        {"text", texts.at(n % texts.size())}};
}

ApiHook pages_of(int total)
{
    return [total](QString, QString, ApiQuery query, QJsonValue) -> QCoro::Task<ApiOutcome> {
        // `end` is exclusive. Without "before" it is total + 1, so a total of 10,000 answers with
        // messages 9951 to 10000.
        int end = total + 1;
        for (const auto &[name, value] : query) {
            if (name == QLatin1String("before"))
                end = value.toString().mid(1).toInt();
        }
        // The clamp stops at message 1: "before" m000051 gives 1 to 50 and hasMore false, which is
        // what ends the loading loop in main.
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

// Queued calls go first, since they may still change what has to be laid out; then the pending
// layouts, then grab(), which renders at once without waiting for a paint event. Other kinds of
// posted events stay queued.
void paint(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->grab();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestClock clock;
    FakeSystemServices system;
    KitPlatform kit(system, clock);
    NoToasts toasts;

    // Declared after the clock, the services and the toasts, so it is destroyed before them, and
    // with it the chat window that holds pointers to them.
    auto host = std::make_unique<QWidget>();
    host->resize(412, 860);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    ChatWindowContext context;
    context.clock = &clock;
    context.toasts = &toasts;
    context.user = [] { return QJsonObject{{"id", ME}}; };
    context.can_chat = [] { return true; };
    auto *window = new ChatWindow(std::move(context), &system, {}, host.get());
    window->setGeometry(host->rect());
    // Set before the first open_chat, so that its request is already answered by the hook.
    window->set_api_hook(pages_of(10000));
    host->show();
    window->show();
    ChatWindowModel &model = window->model();
    QCoro::waitFor(model.open_chat(QStringLiteral("chat-1")));
    // At 50 messages a page, the 10,000 take 200 pages, loaded and painted before any timing
    // begins.
    while (model.conversation().has_more())
        QCoro::waitFor(model.load_older());
    paint(host.get());
    window->search().open();
    paint(host.get());
    // "а", "ав", "авт", … and back: every text matches more than 100 messages.
    const QString word = QStringLiteral("автодрома");
    int step = 0;
    const auto round = [&] {
        // The word has 9 letters, so the length goes 1 to 8 and then drops back to 1. Neighbouring
        // rounds thus never set the same text, and each one gives the search something new to do.
        const int length = 1 + step++ % (int(word.size()) - 1);
        const qint64 ns = bench::time_ns([&] {
            window->search_layer()->field()->setText(word.left(length));
            paint(host.get());
        });
        // Events the round left behind are handled here, off the clock, so the next round does not
        // pay for them.
        QCoreApplication::processEvents();
        return bench::Sample{ns, STALL_NS};
    };
    const bench::Comparison c = bench::run_rounds(bench::ROUNDS, round);
    std::printf("a letter typed over 10,000 loaded messages (%d results): %.2f ms, three frames 50 ms; %s\n",
                int(window->search().results().size()), c.a_ms, bench::ratio_text(c, 1).c_str());
    return 0;
}
