/*
 * Checks ChatLocalStore against a real file in a temporary folder, comparing both the ids it
 * returns and the bytes it writes. make_store() ties a store to that folder and to user_, so
 * changing user_ switches the account and making a second store stands for a restart. The cases
 * cover the file format, separation of users, tolerant reading, clearing, refused keys and a save
 * that fails.
 */
#include "chat/chat_local_store.h"
#include "file_size_limit.h"
#include "temp_data_folder.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <memory>

// The hidden-messages file as other runs of the app and other users find it.
class TestChatLocalStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void file_holds_sorted_ids_per_user_and_chat();
    void survives_a_restart_and_keeps_users_apart();
    void reading_takes_any_list();
    void clear_keeps_the_key_and_clear_all_removes_the_file();
    void blank_chat_ids_do_nothing();
    void failed_save_is_reported_and_leaves_the_file();

private:
    std::unique_ptr<ChatLocalStore> make_store() const;
    QString section(const QString &user) const;

    std::unique_ptr<TempDataFolder> dir_;
    // Stores read this through a callback, so a change also reaches stores that already exist.
    QString user_ = QStringLiteral("u-1");
};

void TestChatLocalStore::init()
{
    // A new folder per test, so no hidden ids carry over from the test before.
    dir_ = std::make_unique<TempDataFolder>();
    user_ = QStringLiteral("u-1");
}

void TestChatLocalStore::cleanup()
{
    dir_.reset();
}

std::unique_ptr<ChatLocalStore> TestChatLocalStore::make_store() const
{
    // The callback captures the test object and looks up the user when called, rather than fixing
    // it at construction.
    return std::make_unique<ChatLocalStore>(dir_->path(ChatLocalStore::FILE_NAME), [this] { return user_; });
}

void TestChatLocalStore::file_holds_sorted_ids_per_user_and_chat()
{
    auto store = make_store();
    // Ids are trimmed, blanks dropped and repeats merged, then sorted: the five given here end up
    // as m1, m2, m3.
    QVERIFY(store->hide_many(QStringLiteral("chat-1"), {"m3", " m1 ", "", "m3", "m2"}));
    QVERIFY(store->hide(QStringLiteral("chat-2"), QStringLiteral("x")));
    QCOMPARE(QString::fromUtf8(dir_->read(ChatLocalStore::FILE_NAME)),
             QStringLiteral("[user_u-1]\nchat-1=[\"m1\",\"m2\",\"m3\"]\nchat-2=[\"x\"]\n"));
    // A blank user id shares the guest section; other ids are trimmed before the prefix is added.
    QCOMPARE(ChatLocalStore::section_for(QStringLiteral("  ")), QStringLiteral("user_guest"));
    QCOMPARE(ChatLocalStore::section_for(QStringLiteral(" u-7 ")), QStringLiteral("user_u-7"));
}

void TestChatLocalStore::survives_a_restart_and_keeps_users_apart()
{
    make_store()->hide_many(QStringLiteral("chat-1"), {"a", "b"});
    user_ = QStringLiteral("u-2");
    auto second = make_store();
    // Ids hidden by u-1 in the same chat must not show for u-2.
    QVERIFY(second->hidden_ids(QStringLiteral("chat-1")).isEmpty());
    second->hide(QStringLiteral("chat-1"), QStringLiteral("c"));
    user_ = QStringLiteral("u-1");
    auto restarted = make_store();
    QCOMPARE(restarted->hidden_ids(QStringLiteral("chat-1")), (QSet<QString>{"a", "b"}));
    // The same store now answers for the other user, with no reload asked for.
    user_ = QStringLiteral("u-2");
    QCOMPARE(restarted->hidden_ids(QStringLiteral("chat-1")), (QSet<QString>{"c"}));
    const QByteArray bytes = dir_->read(ChatLocalStore::FILE_NAME);
    QVERIFY(bytes.contains("[user_u-1]\nchat-1=[\"a\",\"b\"]"));
    QVERIFY(bytes.contains("[user_u-2]\nchat-1=[\"c\"]"));
    // The mask covers the group and other bits of QFileDevice::Permissions: only the owner may
    // have access to the file.
    QCOMPARE(QFile::permissions(dir_->path(ChatLocalStore::FILE_NAME)) & 0x0077, QFileDevice::Permissions());
}

void TestChatLocalStore::reading_takes_any_list()
{
    dir_->write(ChatLocalStore::FILE_NAME,
                "[user_u-1]\nchat-1=[\" a \",\"\",7,\"a\",null]\nchat-2=\"m1\"\n[other]\nkeep=1\n");
    auto store = make_store();
    // The number 7 is read as the text "7", " a " and "a" become one id, and the blank and the
    // null are skipped.
    QCOMPARE(store->hidden_ids(QStringLiteral("chat-1")), (QSet<QString>{"a", "7"}));
    // A value that is not a list reads as no ids instead of failing.
    QVERIFY(store->hidden_ids(QStringLiteral("chat-2")).isEmpty());
    QVERIFY(store->hidden_ids(QStringLiteral("chat-3")).isEmpty());
    store->hide(QStringLiteral("chat-1"), QStringLiteral("b"));
    const QByteArray bytes = dir_->read(ChatLocalStore::FILE_NAME);
    // Saving rewrites the list in clean form: 7 becomes a string and sorts before the letters. The
    // unrelated section beside it must survive.
    QVERIFY(bytes.contains("chat-1=[\"7\",\"a\",\"b\"]"));
    QVERIFY(bytes.contains("[other]\nkeep=1"));
}

void TestChatLocalStore::clear_keeps_the_key_and_clear_all_removes_the_file()
{
    auto store = make_store();
    store->hide_many(QStringLiteral("chat-1"), {"a"});
    QVERIFY(store->clear(QStringLiteral("chat-1")));
    // The key stays with an empty list; only clear_all() takes the file away.
    QCOMPARE(QString::fromUtf8(dir_->read(ChatLocalStore::FILE_NAME)), QStringLiteral("[user_u-1]\nchat-1=[]\n"));
    QVERIFY(store->clear_all());
    QVERIFY(!QFile::exists(dir_->path(ChatLocalStore::FILE_NAME)));
    QVERIFY(store->hidden_ids(QStringLiteral("chat-1")).isEmpty());
    // With the file already gone, clearing again still counts as success.
    QVERIFY(store->clear_all());
}

void TestChatLocalStore::blank_chat_ids_do_nothing()
{
    auto store = make_store();
    // A blank chat id is a successful no-op, not an error, and must not even create the file.
    QVERIFY(store->hide(QStringLiteral(" "), QStringLiteral("a")));
    QVERIFY(store->clear(QString()));
    QVERIFY(store->hidden_ids(QString()).isEmpty());
    QVERIFY(!QFile::exists(dir_->path(ChatLocalStore::FILE_NAME)));
    // A key that could not be read back as itself is refused rather than written.
    QVERIFY(!store->hide(QStringLiteral("a=b"), QStringLiteral("m")));
}

void TestChatLocalStore::failed_save_is_reported_and_leaves_the_file()
{
    auto store = make_store();
    store->hide(QStringLiteral("chat-1"), QStringLiteral("a"));
    const QByteArray before = dir_->read(ChatLocalStore::FILE_NAME);
    // The warning is expected: Qt Test fails the test if no message matches the pattern.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("не удалось сохранить .*код \\d+")));
    {
        // Eight bytes are fewer than the section header "[user_u-1]" needs, so the save cannot
        // succeed. The block ends the limit before the file is read again.
        const FileSizeLimit limit(8);
        QVERIFY(!store->hide_many(QStringLiteral("chat-1"), {"b", "c"}));
    }
    QCOMPARE(dir_->read(ChatLocalStore::FILE_NAME), before);
    // The ids of the failed call must not linger in memory either, or the store would disagree
    // with its file.
    QCOMPARE(store->hidden_ids(QStringLiteral("chat-1")), (QSet<QString>{"a"}));
}

QTEST_GUILESS_MAIN(TestChatLocalStore)
#include "tst_chat_local_store.moc"
