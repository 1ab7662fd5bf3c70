/*
 * Builds the question list of a run and the texts shown with it, keeping no state of its own. The
 * queue and the mode's name both pass the mode through normal_mode, so an unknown mode gets the
 * shuffled queue and the name that matches it. Questions come from the given store and go through
 * askable_only on every path.
 */
#include "tickets/speedrun_rules.h"

#include "tickets/ticket_store.h"
#include "tickets/ticket_view_rules.h"

#include <QRandomGenerator>

namespace SpeedrunRules {

void shuffle_uniformly(QJsonArray &list)
{
    // Fisher–Yates over the array itself: every order equally likely.
    for (qsizetype i = list.size() - 1; i > 0; --i) {
        // bounded() leaves out its upper limit, so with i = 3 j is 0 to 3 and an element may stay
        // in place.
        const qsizetype j = qsizetype(QRandomGenerator::global()->bounded(quint64(i + 1)));
        if (i != j) {
            const QJsonValue held = list.at(i);
            list[i] = list.at(j);
            list[j] = held;
        }
    }
}

QString normal_mode(const QString &mode)
{
    return mode == MODE_ALL ? MODE_ALL : MODE_INFINITE;
}

QJsonArray build_queue(TicketStore &store, const QString &mode, const QString &ticket_id, const Shuffle &shuffle)
{
    const QString category = store.selected_category();
    if (normal_mode(mode) != MODE_ALL) {
        QJsonArray queue = TicketViewRules::askable_only(store.all_questions(category));
        // Calling an empty std::function throws, hence the test.
        if (shuffle)
            shuffle(queue);
        else
            shuffle_uniformly(queue);
        return queue;
    }
    if (ticket_id.isEmpty())
        return TicketViewRules::askable_only(store.all_questions(category));
    return TicketViewRules::askable_only(store.ticket_questions(ticket_id));
}

QString mode_name(const QString &mode, const QString &ticket_title)
{
    if (normal_mode(mode) != MODE_ALL)
        return QStringLiteral("бесконечный");
    return ticket_title.isEmpty() ? QStringLiteral("все вопросы подряд") : ticket_title;
}

QString score_line(int right, int answered, int streak)
{
    return QStringLiteral("Правильно %1 из %2 · серия %3").arg(right).arg(answered).arg(streak);
}

} // namespace SpeedrunRules
