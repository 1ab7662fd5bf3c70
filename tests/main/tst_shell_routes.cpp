// Where the shell goes, without its widgets: opening keys and action tiles, the explicit
// redirect, the chat window's peer and chat rules, and the one-way switch to another screen.
#include "main/shell_routes.h"
#include "shell_session_fixtures.h"

#include <QTest>

// The tests share one context that init() resets. Those needing callbacks or a tab order fill it
// in before they build their own ShellRoutes, and results are read back from the return values,
// the recorded toasts and switched_.
class TstShellRoutes : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        session_ = std::make_unique<FakeShellSession>();
        toasts_ = std::make_unique<RecordingToasts>();
        // Clearing the whole context drops the callbacks and tab order left by the previous test,
        // so the pointers have to be set again after it.
        context_ = {};
        context_.session = session_.get();
        context_.toasts = toasts_.get();
        switched_.clear();
    }

    // An empty page means that the key has no page to show. The enum is cast to int here and in
    // the comparison, so it needs no metatype declaration.
    void opening_a_key_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("with_handler");
        QTest::addColumn<int>("opening");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("actions");
        using O = ShellRoutes::Opening;
        QTest::newRow("a page") << "slots" << false << "slots" << true << int(O::Page) << "slots" << QStringList{} << 0;
        QTest::newRow("no page") << "slots" << false << "" << true << int(O::Missing) << ""
                                 << QStringList{"Раздел «Слоты» недоступен"} << 0;
        // Quiet suppresses the toast about a missing page, but the result is still Missing.
        QTest::newRow("no page, quiet") << "slots" << true << "" << true << int(O::Missing) << "" << QStringList{} << 0;
        QTest::newRow("the exit tile") << "exit" << false << "" << true << int(O::Action) << "" << QStringList{} << 1;
        // Quiet does not silence this one: the tile has no action to run, so the toast appears
        // even though the row passes true. The result stays Action, not Missing, and the empty
        // page plays no part.
        QTest::newRow("the exit tile without its action")
            << "exit" << true << "" << false << int(O::Action) << "" << QStringList{"Действие недоступно"} << 0;
    }
    void opening_a_key()
    {
        QFETCH(QString, key);
        QFETCH(bool, quiet);
        QFETCH(QString, page);
        QFETCH(bool, with_handler);
        QFETCH(int, opening);
        QFETCH(QString, current);
        QFETCH(QStringList, toasts);
        QFETCH(int, actions);
        ShellRoutes routes(context_);
        int ran = 0;
        // Without this registration the exit key is still recognised as an action, which the last
        // row relies on.
        if (with_handler)
            routes.set_action_handler(ShellRoutes::EXIT_TAB_KEY, [&ran] { ++ran; });
        QCOMPARE(int(routes.open(key, quiet, page)), opening);
        QCOMPARE(routes.current_key(), current);
        // A section counts as open exactly when there is a current key, so actions and missing
        // pages leave it closed.
        QCOMPARE(routes.section_open(), !current.isEmpty());
        QCOMPARE(toasts_->texts(), toasts);
        QCOMPARE(ran, actions);
        // Returning to the launcher must clear the key after any of the outcomes, including those
        // that never set one.
        routes.show_launcher();
        QVERIFY(!routes.section_open());
        QVERIFY(routes.current_key().isEmpty());
    }

    void redirect_targets_data()
    {
        QTest::addColumn<bool>("signed_in");
        QTest::addColumn<bool>("explicit_redirect");
        QTest::addColumn<QJsonObject>("redirect");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        using K = ShellRoutes::Target::Kind;
        // Holds all three targets at once, to show the order chat, peer, section. The spaces in "
        // c-1 " show that ids are trimmed.
        const QJsonObject all{{"chatId", " c-1 "}, {"peerId", "u-2"}, {"tab", "students"}};
        QTest::newRow("a chat before the rest") << true << true << all << int(K::Chat) << "c-1";
        // The text "<null>" counts as no chat, so the peer is next, and its JSON number 42 comes
        // out as the string "42".
        QTest::newRow("a peer when the chat is missing")
            << true << true << QJsonObject{{"chatId", "<null>"}, {"peerId", 42}, {"tab", "students"}} << int(K::Peer)
            << "42";
        QTest::newRow("a section") << true << true << QJsonObject{{"tab", "students"}} << int(K::Section) << "students";
        // A blank tab is treated like an empty one once trimmed, so no target is left.
        QTest::newRow("nothing usable") << true << true << QJsonObject{{"chatId", ""}, {"tab", " "}} << int(K::None)
                                        << "";
        // The redirect is ignored as a target but still removed from the session, as the last
        // check in the test expects for a signed-in user.
        QTest::newRow("from a sign-in reply") << true << false << all << int(K::None) << "";
        QTest::newRow("nobody signed in") << false << true << all << int(K::None) << "";
    }
    void redirect_targets()
    {
        QFETCH(bool, signed_in);
        QFETCH(bool, explicit_redirect);
        QFETCH(QJsonObject, redirect);
        QFETCH(int, kind);
        QFETCH(QString, id);
        session_->logged_in = signed_in;
        session_->set_redirect(redirect, explicit_redirect);
        ShellRoutes routes(context_);
        // Taking reads and clears in one step, so the target has to be kept from this call; asking
        // the session again would find nothing.
        const ShellRoutes::Target target = routes.take_redirect();
        QCOMPARE(int(target.kind), kind);
        QCOMPARE(target.id, id);
        // Taken once; a guest's is left where it was.
        QCOMPARE(session_->redirect.isEmpty(), signed_in);
    }

    void chat_openings_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("toast");
        QTest::newRow("an id") << " 42 "
                               << "42" << false;
        // Blank input is a valid request for the list, so it gives an empty id without a toast.
        // "<null>" gives the same empty id but does tell the user, which is why the toast needs
        // its own column.
        QTest::newRow("blank: the list") << "  "
                                         << "" << false;
        QTest::newRow("the text of a missing value") << "<null>"
                                                     << "" << true;
    }
    void chat_openings()
    {
        QFETCH(QString, raw);
        QFETCH(QString, id);
        QFETCH(bool, toast);
        // Both rules are static and treat the raw text alike; they differ in the wording of the
        // toast.
        const ShellRoutes::ChatOpening peer = ShellRoutes::peer_opening(raw);
        const ShellRoutes::ChatOpening chat = ShellRoutes::chat_opening(raw);
        QCOMPARE(peer.id, id);
        QCOMPARE(chat.id, id);
        QCOMPARE(peer.toast, toast ? QStringLiteral("Собеседник не найден — выберите чат из списка") : QString());
        QCOMPARE(chat.toast, toast ? QStringLiteral("Диалог не найден — выберите его в списке чатов") : QString());
    }

    void switching_screens_data()
    {
        QTest::addColumn<bool>("has_screen");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("switched") << true << 0 << true << QStringList{};
        // The code is 0 here, yet the switch fails: the screen's existence is checked first and
        // change_screen is not called.
        QTest::newRow("no such screen") << false << 0 << false << QStringList{"Экран недоступен"};
        // Any refusal code ends up in the toast text, here 5. The shell is not marked as leaving,
        // so it remains usable where it is.
        QTest::newRow("refused") << true << 5 << false << QStringList{"Не удалось открыть экран (код 5)"};
    }
    void switching_screens()
    {
        QFETCH(bool, has_screen);
        QFETCH(int, code);
        QFETCH(bool, done);
        QFETCH(QStringList, toasts);
        context_.has_screen = [has_screen](const QString &) { return has_screen; };
        // Records the layout before returning the code, so a refused switch is still seen as
        // attempted.
        context_.change_screen = [this, code](const QString &layout) {
            switched_ << layout;
            return code;
        };
        ShellRoutes routes(context_);
        QCOMPARE(routes.go(ShellRoutes::LOGIN_LAYOUT), done);
        QCOMPARE(routes.leaving(), done);
        QCOMPARE(toasts_->texts(), toasts);
        // One recorded layout for both the success and the refusal, none when the screen does not
        // exist.
        QCOMPARE(switched_, has_screen ? QStringList{ShellRoutes::LOGIN_LAYOUT} : QStringList{});
    }

    void once_leaving_only_the_sign_in_screen_is_asked_for()
    {
        // Every screen exists and every change succeeds, so a refusal below can come from the
        // leaving state alone.
        context_.has_screen = [](const QString &) { return true; };
        context_.change_screen = [this](const QString &layout) {
            switched_ << layout;
            return 0;
        };
        ShellRoutes routes(context_);
        // Starting the sign-out sets both flags, leaving and logging out, before any screen has
        // changed.
        routes.begin_logout();
        QVERIFY(routes.leaving());
        QVERIFY(routes.logging_out());
        // The logged_out that arrives during the sign-out does not switch as well.
        QVERIFY(!routes.leave_on_logged_out());
        // Refused quietly: switched_ and the toasts checked at the end show that neither the
        // screen change nor a message was attempted.
        QVERIFY(!routes.go(QStringLiteral("scenes/other")));
        routes.end_logout();
        QVERIFY(!routes.logging_out());
        // Ending the sign-out does not block the sign-in screen, which is the one switch recorded.
        QVERIFY(routes.go(ShellRoutes::LOGIN_LAYOUT));
        QCOMPARE(switched_, QStringList{ShellRoutes::LOGIN_LAYOUT});
        QVERIFY(toasts_->shown.isEmpty());
    }

    void section_keys_follow_the_session()
    {
        // This order decides the order of the result. The session lists slots before home, yet
        // home comes out first below.
        context_.tab_order = QStringList{"home", "journal", "slots", "tickets", "chat", "settings", "authors", "exit"};
        ShellRoutes routes(context_);
        // A guest loses home, journal, slots and chat but keeps tickets, which signing in then
        // removes. The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(routes.resolve_tab_keys(), (QStringList{"tickets", "settings", "authors", "exit"}));
        // The same routes object is used after the sign-in, so the keys must be worked out from
        // the session at each call and not kept from the first.
        session_->sign_in(QStringLiteral("teacher"), {"slots", "home"}, true);
        QCOMPARE(routes.resolve_tab_keys(),
                 (QStringList{"home", "journal", "slots", "chat", "settings", "authors", "exit"}));
    }

private:
    std::unique_ptr<FakeShellSession> session_;
    std::unique_ptr<RecordingToasts> toasts_;
    // Holds raw pointers to the session and toasts above, which is why init() rebuilds it whenever
    // they are replaced.
    ShellContext context_;
    // Layouts passed to change_screen in call order, whether or not the change succeeded.
    QStringList switched_;
};

QTEST_GUILESS_MAIN(TstShellRoutes)
#include "tst_shell_routes.moc"
