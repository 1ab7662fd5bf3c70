#include "chat/chat_live_events.h"
#include "chat/chat_sender.h"
#include "chat/chat_window_model.h"
#include "demo_school.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "memory_token_holder.h"
#include "services/api_client.h"
#include "services/chat_client.h"
#include "services/config.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QTest>

#include <memory>

using Delivery = ConversationRules::Delivery;

namespace {

// One signed-in app: its own data folder, client and socket, and the chat window's models.
struct Device {
    TempDataFolder dir;
    FakeSystemServices system;
    Config config;
    MemoryTokenHolder holder;
    ApiClient api;
    ChatClient chat;
    QJsonObject user;
    std::unique_ptr<ChatWindowModel> model;
    std::unique_ptr<ChatSender> sender;
    std::unique_ptr<ChatLiveEvents> live;

    Device(const QString &base, Clock &clock)
        : config(dir.folder(), system), api(config, clock, &holder), chat(config, clock, api, &holder)
    {
        config.save_overrides(base, QString());
        holder.attach(&api);
        ChatWindowContext context;
        context.api = &api;
        context.clock = &clock;
        context.chat = &chat;
        context.user = [this] { return user; };
        context.can_chat = [] { return true; };
        model = std::make_unique<ChatWindowModel>(context);
        sender = std::make_unique<ChatSender>(*model, context);
        live = std::make_unique<ChatLiveEvents>(*model, context);
    }

    bool sign_in(const QString &login)
    {
        const ApiOutcome outcome =
            QCoro::waitFor(api.post_json("/auth/login", QJsonObject{{"login", login}, {"password", login}}));
        const QJsonObject data = outcome.data.toObject();
        holder.sign_in(data.value("accessToken").toString(), data.value("refreshToken").toString());
        user = data.value("user").toObject();
        return outcome.ok && !user.value("id").toString().isEmpty();
    }

    // The texts held, echoes marked with a leading "~".
    QStringList texts() const
    {
        QStringList out;
        for (const QJsonObject &m : model->conversation().messages())
            out << (ConversationRules::is_local(m.value("id").toString()) ? "~" : "") + m.value("text").toString();
        return out;
    }

    QJsonObject last() const { return model->conversation().messages().last(); }
};

} // namespace

// Two signed-in users of the school write to each other through their chat windows' models,
// over the fake school's REST calls and chat socket on loopback.
class TestChatSendEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void two_users_talk();

private:
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> demo_;
    std::unique_ptr<Device> a_;
    std::unique_ptr<Device> b_;
};

void TestChatSendEndToEnd::init()
{
    clock_ = std::make_unique<TestClock>();
    // The school stamps its messages by the wall clock: echoes come after every one of them.
    clock_->set_utc(QDateTime::currentDateTimeUtc().addSecs(3600));
    server_ = std::make_unique<FakeSchoolServer>();
    demo_ = std::make_unique<DemoSchool>(*server_);
    QVERIFY(server_->start());
    a_ = std::make_unique<Device>(server_->base_url(), *clock_);
    b_ = std::make_unique<Device>(server_->base_url(), *clock_);
    QVERIFY(a_->sign_in("student"));
    QVERIFY(b_->sign_in("teacher"));
}

void TestChatSendEndToEnd::cleanup()
{
    a_.reset();
    b_.reset();
    demo_.reset();
    server_.reset();
    clock_.reset();
}

void TestChatSendEndToEnd::two_users_talk()
{
    const QString teacher = b_->user.value("id").toString();
    QString chat;
    for (const QJsonValue &value :
         QCoro::waitFor(a_->api.get_json("/chats")).data.toObject().value("chats").toArray()) {
        if (value.toObject().value("peer").toObject().value("id").toString() == teacher)
            chat = value.toObject().value("id").toString();
    }
    QVERIFY(!chat.isEmpty());
    for (Device *device : {a_.get(), b_.get()}) {
        device->chat.connect_ws();
        QVERIFY(QTest::qWaitFor([device] { return device->chat.is_connected_ws(); }));
        QCoro::waitFor(device->model->open_chat(chat));
    }
    const int held_a = a_->model->conversation().size();
    const int held_b = b_->model->conversation().size();

    // A sends: the echo shows at once with one tick; B gets the message once; the tick turns
    // into two when B's device has it, and blue when B has read it.
    QCoro::waitFor(a_->sender->send_text("Можно перенести на 11:00?"));
    QCOMPARE(a_->texts().last(), QStringLiteral("~Можно перенести на 11:00?"));
    QCOMPARE(a_->model->conversation().delivery_state(a_->last()), Delivery::Sent);
    QVERIFY(QTest::qWaitFor([&] { return b_->model->conversation().size() == held_b + 1; }));
    QCOMPARE(b_->texts().last(), QStringLiteral("Можно перенести на 11:00?"));
    QVERIFY(QTest::qWaitFor([&] { return a_->model->conversation().delivery_state(a_->last()) == Delivery::Read; }));
    QCOMPARE(a_->model->conversation().size(), held_a + 1);
    QCOMPARE(a_->texts().last(), QStringLiteral("Можно перенести на 11:00?"));
    QCOMPARE(b_->model->conversation().size(), held_b + 1);

    // Offline: the socket is down and the server cannot be reached; the send says so.
    a_->chat.disconnect_ws();
    a_->config.save_overrides(FakeSchoolServer::closed_base_url(), QString());
    QCoro::waitFor(a_->sender->send_text("Алло?"));
    QCOMPARE(a_->texts().last(), QStringLiteral("~Алло?"));
    QVERIFY(ConversationRules::is_failed(a_->last()));
    QVERIFY(a_->model->hint().text.startsWith(QStringLiteral("Не удалось отправить: ")));

    // Back online: two identical texts back to back end as two rows on both sides.
    a_->config.save_overrides(server_->base_url(), QString());
    a_->chat.connect_ws();
    QVERIFY(QTest::qWaitFor([&] { return a_->chat.is_connected_ws(); }));
    QCoro::waitFor(a_->sender->send_text("Да"));
    QCoro::waitFor(a_->sender->send_text("Да"));
    QVERIFY(QTest::qWaitFor([&] { return b_->texts().count("Да") == 2 && a_->texts().count("Да") == 2; }));
    QCOMPARE(a_->texts().count("~Да"), 0);
    QCOMPARE(a_->sender->pending_count(), 0);
    QCOMPARE(b_->model->conversation().size(), held_b + 3);
}

QTEST_GUILESS_MAIN(TestChatSendEndToEnd)
#include "tst_chat_send_end_to_end.moc"
