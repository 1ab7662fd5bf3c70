#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

class TicketStore;

// The launcher search's matching, done on the device over what the shell has at hand: its
// section keys, the last students and chats fetched from the server and the exam tickets
// packaged with the app. Stateless.
class AppSearch {
public:
    AppSearch() = delete;

    static constexpr int MAX_RESULTS = 14;
    static constexpr int MIN_QUERY = 2;
    static const QString KIND_SECTION;
    static const QString KIND_STUDENT;
    static const QString KIND_CHAT;
    static const QString KIND_TICKET;
    static const QString GLYPH_SECTION;
    static const QString GLYPH_STUDENT;
    static const QString GLYPH_CHAT;
    static const QString GLYPH_TICKET;

    struct Item {
        QString kind;
        QString id;
        QString title;
        QString subtitle;
        QString glyph;
        bool operator==(const Item &other) const = default;
    };
    using Items = QList<Item>;

    static QString normalize(const QString &query);
    static bool is_searchable(const QString &query);
    static bool matches(const QString &query, const QString &text);

    static Items sections(const QString &query, const QStringList &section_keys);
    static Items students(const QString &query, const QJsonArray &students);
    static Items chats(const QString &query, const QJsonArray &chats);
    // Every ticket of the store's catalogue, in its order; none without a store.
    static Items tickets(const QString &query, TicketStore *store);
    static Items tickets(const QString &query, const QJsonArray &tickets);
    // The four kinds in that order, cut to MAX_RESULTS.
    static Items all(const QString &query, const QStringList &section_keys, const QJsonArray &students,
                     const QJsonArray &chats, TicketStore *store);
};
