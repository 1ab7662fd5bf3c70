// The launcher search's state without its field: the debounce, the lists fetched from the
// school server on loopback one fetch at a time, and a change of user that drops what a fetch
// on its way brings.
#include "api_fixture.h"
#include "main/shell_search.h"
#include "shell_session_fixtures.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// Decodes the percent-encoded query fully, so the Cyrillic text compares equal to what the test
// typed. A request without a q gives an empty string.
QString q_of(const RecordedRequest &request)
{
    return QUrlQuery(request.query_text()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

QStringList titles(const AppSearch::Items &items)
{
    QStringList out;
    for (const AppSearch::Item &item : items)
        out << item.title;
    return out;
}

} // namespace

class TstShellSearch : public QObject, public ApiFixture {
    Q_OBJECT

private slots:
    void init()
    {
        // QVERIFY returns from init() when it fails, so nothing below is built on an API that did
        // not start.
        QVERIFY(start_api(QStringLiteral("access-1")));
        session_ = std::make_unique<FakeShellSession>();
        // Emptied before it is filled, so no pointer from the previous test's session, API or
        // clock stays in it.
        context_ = {};
        context_.session = session_.get();
        context_.toasts = &toasts_;
        context_.api = api_.get();
        context_.clock = clock_.get();
        delay_ms_.clear();
        // The fake server filters as a search would: "ива" matches both names and "ивано" only
        // Иванов Пётр, so the titles reveal which query the shown list belongs to.
        server_->route("GET", "/students", [this](const RecordedRequest &request) {
            const QString q = q_of(request);
            QJsonArray found;
            for (const QString &name : {QStringLiteral("Иванов Пётр"), QStringLiteral("Ивашкин Олег")}) {
                if (name.contains(q, Qt::CaseInsensitive))
                    found.append(QJsonObject{{"id", name.left(3)}, {"fullName", name}});
            }
            // The delay is looked up by query text, so a test can hold back one answer while
            // others come at once.
            return FakeReply::json(200, QJsonObject{{"students", found}}).after_ms(delay_ms_.value(q, 0));
        });
    }
    void cleanup()
    {
        // A fetch still on its way is waited for before the search, the session and then the API
        // it works with are taken down.
        if (search_)
            QTRY_VERIFY(!search_->fetch_running());
        search_.reset();
        session_.reset();
        stop_api();
    }

    void typing_waits_for_the_pause_and_short_text_hides_at_once()
    {
        make_search({"home", "slots"});
        QSignalSpy shown(search_.get(), &ShellSearch::results_shown);
        QSignalSpy hidden(search_.get(), &ShellSearch::results_hidden);
        search_->text_changed(QStringLiteral("сл"));
        // The pause is 350 ms: nothing may show at 349, and one more millisecond draws the
        // results.
        clock_->advance(349);
        QCOMPARE(shown.size(), 0);
        clock_->advance(1);
        // Drawn from what is at hand, and again when the (here empty) fetch ends.
        const qsizetype drawn = shown.size();
        QVERIFY(drawn > 0);
        QCOMPARE(titles(search_->items()), QStringList{"Слоты"});
        // One letter is too short to search. The list goes at once, and the 1000 ms that follow,
        // well past the pause, must not draw it again.
        search_->text_changed(QStringLiteral("с"));
        QCOMPARE(hidden.size(), 1);
        QVERIFY(search_->items().isEmpty());
        clock_->advance(1000);
        QCOMPARE(shown.size(), drawn);
    }

    void text_typed_during_a_fetch_is_fetched_once_after_it()
    {
        session_->sign_in(QStringLiteral("teacher"), {"students"}, false);
        make_search({"students"});
        // Keeps the first answer on its way while the text changes twice below. run() starts the
        // fetch without waiting for the typing pause.
        delay_ms_.insert(QStringLiteral("ива"), 300);
        search_->text_changed(QStringLiteral("ива"));
        search_->run();
        QVERIFY(search_->fetch_running());
        search_->text_changed(QStringLiteral("иванов"));
        search_->run();
        search_->text_changed(QStringLiteral("ивано"));
        search_->run();
        // Three runs give two requests: "иванов" was replaced by "ивано" before the first fetch
        // ended, so it is not sent.
        QTRY_VERIFY(!search_->fetch_running() && server_->requests_to(QStringLiteral("/students")).size() == 2);
        const QList<RecordedRequest> sent = server_->requests_to(QStringLiteral("/students"));
        QCOMPARE(q_of(sent.at(0)), QStringLiteral("ива"));
        QCOMPARE(q_of(sent.at(1)), QStringLiteral("ивано"));
        QCOMPARE(titles(search_->items()), QStringList{"Иванов Пётр"});
    }

    void another_user_signing_in_drops_what_a_fetch_brings()
    {
        session_->sign_in(QStringLiteral("teacher"), {"students"}, false);
        session_->profile.insert("id", "t-1");
        make_search({"students"});
        delay_ms_.insert(QStringLiteral("ива"), 300);
        QSignalSpy cleared(search_.get(), &ShellSearch::cleared);
        search_->text_changed(QStringLiteral("ива"));
        search_->run();
        // The same user's profile reloaded keeps the search.
        search_->follow_sign_in();
        QCOMPARE(cleared.size(), 0);
        // The profile's id decides whether the user changed. The fetch for t-1 still runs to its
        // end, but its names must not reach t-2.
        session_->profile.insert("id", "t-2");
        search_->follow_sign_in();
        QCOMPARE(cleared.size(), 1);
        QTRY_VERIFY(!search_->fetch_running());
        QVERIFY(search_->items().isEmpty());
        QVERIFY(search_->query().isEmpty());
    }

private:
    void make_search(const QStringList &keys)
    {
        search_ = std::make_unique<ShellSearch>(context_, [keys] { return keys; });
    }

    RecordingToasts toasts_;
    std::unique_ptr<FakeShellSession> session_;
    ShellContext context_;
    QHash<QString, int> delay_ms_;
    std::unique_ptr<ShellSearch> search_;
};

QTEST_GUILESS_MAIN(TstShellSearch)
#include "tst_shell_search.moc"
