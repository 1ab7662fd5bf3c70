/*
 * Serves exam tickets out of a JSON catalogue and keeps the learner's results in the shared
 * progress file. Every catalogue query goes through _ticket_list and so through load_catalog,
 * which reads the file on first use and answers from memory afterwards. Results live in the
 * IniFile held by progress_: each writing method changes that object and then calls save(), and
 * each reading method asks it afresh, so stores over the same progress see one another's writes.
 * Values from either source are checked for their JSON type on reading, and a missing or damaged
 * one becomes zero, empty text or an empty list.
 */
#include "tickets/ticket_store.h"

#include "platform/ini_store.h"
#include "platform/json_text.h"
#include "tickets/ticket_keys.h"
#include "tickets/ticket_progress.h"

#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcTicketStore, "zorvel.tickets")

const QString TicketStore::CATALOG_PATH = QStringLiteral(":/data/tickets.json");

namespace {

// Tickets and speedrun modes get a section each, named with a slash after these words. All
// question records share the one "questions" section, where the key is the question id and the
// value is a JSON object.
const QString kSectionTickets = QStringLiteral("tickets");
const QString kSectionSpeedrun = QStringLiteral("speedrun");
const QString kSectionMeta = QStringLiteral("meta");
const QString kSectionQuestions = QStringLiteral("questions");

// Far above the real catalogue (a few hundred kilobytes); a larger file is not one of ours.
constexpr qint64 MAX_CATALOG_BYTES = 32 * 1024 * 1024;

using TicketKeys::kCategory;
using TicketKeys::kId;
using TicketKeys::kQuestions;
using TicketKeys::kTitle;
using TicketResultKeys::kAnswered;
using TicketResultKeys::kAt;
using TicketResultKeys::kAttempts;
using TicketResultKeys::kBest;
using TicketResultKeys::kCorrect;
using TicketResultKeys::kLast;
using TicketResultKeys::kMistakes;
using TicketResultKeys::kSeconds;
using TicketResultKeys::kStreak;
using TicketResultKeys::kTicketId;
using TicketResultKeys::kTicketTitle;
using TicketResultKeys::kWrong;
const QString kMetaCategory = QStringLiteral("category");
const QString kMetaLastTicket = QStringLiteral("last_ticket");

// Ids are compared as the text they are, without trimming; a number reads as its digits.
QString text_of(const QJsonValue &value)
{
    return json_text(value, JsonText::PRECISE);
}

// Ticket "7" has its results under "tickets/7"; reset_stats finds these sections again by the part
// up to the slash.
QString ticket_section(const QString &ticket_id)
{
    return kSectionTickets + QLatin1Char('/') + ticket_id;
}

QString speedrun_section(const QString &mode)
{
    return kSectionSpeedrun + QLatin1Char('/') + mode;
}

// A missing key, a text value or a number that is no whole int, such as 2.5, all read as 0, so
// callers can compare and add without checks of their own.
int int_of(const IniFile &file, const QString &section, const QString &key)
{
    const QJsonValue value = file.value(section, key);
    return value.isDouble() ? value.toInt(0) : 0;
}

// Unlike text_of, this converts nothing: a stored number reads as empty text here.
QString string_of(const IniFile &file, const QString &section, const QString &key)
{
    const QJsonValue value = file.value(section, key);
    return value.isString() ? value.toString() : QString();
}

// One more of a count read from the file, which may already stand at the top of the range.
int one_more(int count)
{
    // Signed overflow is undefined in C++, so a full counter stays where it is.
    return count < std::numeric_limits<int>::max() ? count + 1 : count;
}

// Counts only grow from 0; a negative one is damage and reads as none.
int stored_count(const QJsonObject &stored, const QString &key)
{
    // A stored 5 reads as 5, -3 is raised to 0, and 2.5 falls to the default 0 because toInt
    // accepts whole numbers alone.
    const QJsonValue value = stored.value(key);
    return value.isDouble() ? std::max(0, value.toInt(0)) : 0;
}

// Rebuilds a record with exactly these four keys, whatever the file held. An empty object comes
// out as zero counts and empty texts, which is why callers may pass the result of a failed look-up
// straight in.
QJsonObject stats_record(const QJsonObject &stored)
{
    return QJsonObject{{kCorrect, stored_count(stored, kCorrect)},
                       {kWrong, stored_count(stored, kWrong)},
                       {kTicketId, stored.value(kTicketId).toString()},
                       {kAt, stored.value(kAt).toString()}};
}

// The stored statistics of one question, if the file holds a record for it.
std::optional<QJsonObject> stored_stats(const IniFile &file, const QString &id)
{
    // The trim serves this test alone; the look-up below uses the id as given. Records are saved
    // under trimmed ids, so callers with an id from the catalogue trim it first.
    if (id.trimmed().isEmpty())
        return std::nullopt;
    // No record and a record of zeros are different answers: progress_summary counts a question as
    // seen when a record exists, whatever its counts.
    const QJsonValue value = file.value(kSectionQuestions, id);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// The questions of a ticket that are records, each a copy carrying the ticket's id and title.
void append_questions(const QJsonObject &ticket, QJsonArray &out)
{
    const QString id = text_of(ticket.value(kId));
    const QString title = text_of(ticket.value(kTitle));
    // A missing or wrongly typed question list turns into an empty array here, so an empty ticket
    // object adds nothing to out.
    for (const QJsonValue &question : ticket.value(kQuestions).toArray()) {
        if (!question.isObject())
            continue;
        // The insertions go into a copy and leave the loaded catalogue as it was read.
        QJsonObject copy = question.toObject();
        copy.insert(kTicketId, id);
        copy.insert(kTicketTitle, title);
        out.append(copy);
    }
}

} // namespace

TicketStore::TicketStore(std::shared_ptr<TicketProgress> progress, QString catalog_path)
    : progress_(std::move(progress)), catalog_path_(std::move(catalog_path))
{
    // The progress methods dereference this pointer without testing it, so a store needs one from
    // the start. Q_ASSERT is compiled out of release builds.
    Q_ASSERT(progress_);
}

TicketStore::~TicketStore() = default;

int TicketStore::score(qint64 correct, qint64 total)
{
    if (total <= 0)
        return 0;
    // Results outside 0..total come only from a caller's mistake; the score stays a percentage.
    correct = std::clamp<qint64>(correct, 0, total);
    // Adding half of the divisor before an integer division rounds to the nearest, halves up. 2 of
    // 3 gives (400 + 3) / 6 = 67, and 1 of 8, exactly 12.5, gives (200 + 8) / 16 = 13.
    return int((correct * 200 + total) / (total * 2));
}

// --- catalogue -------------------------------------------------------------------------------

QJsonObject TicketStore::load_catalog()
{
    if (catalog_loaded_)
        return catalog_;
    // Set before the reading, not after it: a catalogue that fails to open or parse is tried and
    // logged once, and later calls return the empty object.
    catalog_loaded_ = true;
    QFile file(catalog_path_);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTicketStore, "TicketStore: нет %s — билеты не встроены в сборку", qUtf8Printable(catalog_path_));
        return catalog_;
    }
    // An oversized file is not read at all. Its empty byte array fails to parse and so ends in the
    // same error branch as broken JSON.
    const QByteArray bytes =
        file.size() <= MAX_CATALOG_BYTES ? IniStore::read_limited(file, MAX_CATALOG_BYTES) : QByteArray();
    QJsonParseError parse_error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
    if (bytes.size() > MAX_CATALOG_BYTES || parse_error.error != QJsonParseError::NoError || !document.isObject()) {
        qCCritical(lcTicketStore, "TicketStore: %s не является JSON-объектом", qUtf8Printable(catalog_path_));
        return catalog_;
    }
    catalog_ = document.object();
    return catalog_;
}

QJsonArray TicketStore::_ticket_list()
{
    const QJsonValue list = load_catalog().value(QStringLiteral("tickets"));
    return list.isArray() ? list.toArray() : QJsonArray();
}

// An empty category means no filter and returns the list exactly as loaded. With a category,
// entries that are not objects drop out, and a numeric category matches through its digits.
QJsonArray TicketStore::tickets(const QString &category)
{
    const QJsonArray all = _ticket_list();
    if (category.isEmpty())
        return all;
    QJsonArray out;
    for (const QJsonValue &entry : all) {
        if (entry.isObject() && text_of(entry.toObject().value(kCategory)) == category)
            out.append(entry);
    }
    return out;
}

// Gives the distinct categories in the order the catalogue first names them, with AB and CD moved
// to the front. Tickets in the order X, CD, AB, X give AB, CD, X.
QStringList TicketStore::categories()
{
    QStringList seen;
    for (const QJsonValue &entry : _ticket_list()) {
        if (!entry.isObject())
            continue;
        const QString category = text_of(entry.toObject().value(kCategory)).trimmed();
        if (!category.isEmpty() && !seen.contains(category))
            seen.append(category);
    }
    QStringList ordered;
    for (const QString &first : {QStringLiteral("AB"), QStringLiteral("CD")}) {
        // removeOne both tests and takes out, so a category moved forward cannot appear again in
        // the remainder appended below.
        if (seen.removeOne(first))
            ordered.append(first);
    }
    return ordered + seen;
}

// The saved choice counts only while the catalogue still has that category; otherwise the first
// one stands in. The result is empty just when the catalogue names no category.
QString TicketStore::selected_category()
{
    const QStringList all = categories();
    if (all.isEmpty())
        return {};
    const QString stored = string_of(progress_->file(), kSectionMeta, kMetaCategory);
    return all.contains(stored) ? stored : all.first();
}

// The value is saved without a look at the catalogue, since selected_category makes that check on
// reading. An empty one is ignored and keeps the earlier choice.
void TicketStore::select_category(const QString &category)
{
    if (category.isEmpty())
        return;
    progress_->file().set_value(kSectionMeta, kMetaCategory, category);
    progress_->save();
}

// The first match wins if an id occurs twice. An unknown id gives an empty object, which questions
// and ticket_questions turn into an empty list.
QJsonObject TicketStore::ticket(const QString &ticket_id)
{
    for (const QJsonValue &entry : _ticket_list()) {
        if (entry.isObject() && text_of(entry.toObject().value(kId)) == ticket_id)
            return entry.toObject();
    }
    return {};
}

// The list as the catalogue has it, without the ticket id and title that ticket_questions adds to
// each entry.
QJsonArray TicketStore::questions(const QString &ticket_id)
{
    const QJsonValue list = ticket(ticket_id).value(kQuestions);
    return list.isArray() ? list.toArray() : QJsonArray();
}

QJsonArray TicketStore::all_questions(const QString &category)
{
    QJsonArray out;
    for (const QJsonValue &entry : tickets(category)) {
        if (entry.isObject())
            append_questions(entry.toObject(), out);
    }
    return out;
}

QJsonArray TicketStore::ticket_questions(const QString &ticket_id)
{
    QJsonArray out;
    append_questions(ticket(ticket_id), out);
    return out;
}

// Adds up the lengths of the lists and so avoids the copies all_questions would make.
int TicketStore::total_questions(const QString &category)
{
    int total = 0;
    for (const QJsonValue &entry : tickets(category)) {
        if (entry.isObject())
            total += int(entry.toObject().value(kQuestions).toArray().size());
    }
    return total;
}

QString TicketStore::question_image_path(const QJsonObject &question)
{
    const QJsonValue image = question.value(QStringLiteral("image"));
    return image.isString() ? image.toString().trimmed() : QString();
}

// --- progress --------------------------------------------------------------------------------

QJsonObject TicketStore::best(const QString &ticket_id)
{
    // A ticket with no saved result needs no special case: its missing keys read as zeros and an
    // empty time.
    const IniFile &file = progress_->file();
    const QString section = ticket_section(ticket_id);
    return QJsonObject{{kBest, int_of(file, section, kBest)},
                       {kAttempts, int_of(file, section, kAttempts)},
                       {kLast, int_of(file, section, kLast)},
                       {kSeconds, int_of(file, section, kSeconds)},
                       {kAt, string_of(file, section, kAt)}};
}

// Files one finished run. The best score can only rise, the attempts go up by one, and the rest
// describes the latest run: with a best of 80, a run of 65 leaves best at 80 and sets last to 65.
QJsonObject TicketStore::save_result(const QString &ticket_id, int correct, int total, int seconds,
                                     const QJsonArray &mistakes)
{
    IniFile &file = progress_->file();
    const QString section = ticket_section(ticket_id);
    const int result = score(correct, total);
    // Just the ids are kept in the file; the texts and answers a caller may have put in each
    // mistake are left out.
    QJsonArray mistake_ids;
    for (const QJsonValue &mistake : mistakes)
        mistake_ids.append(text_of(mistake.toObject().value(kId)));
    file.set_value(section, kBest, std::max(int_of(file, section, kBest), result));
    file.set_value(section, kAttempts, one_more(int_of(file, section, kAttempts)));
    file.set_value(section, kLast, result);
    file.set_value(section, kSeconds, seconds);
    file.set_value(section, kAt, progress_->now_text());
    // The list is replaced, not extended, so a run without mistakes clears the ids of the run
    // before.
    file.set_value(section, kMistakes, mistake_ids);
    file.set_value(kSectionMeta, kMetaLastTicket, ticket_id);
    progress_->save();
    return best(ticket_id);
}

QString TicketStore::last_ticket()
{
    return string_of(progress_->file(), kSectionMeta, kMetaLastTicket);
}

QJsonObject TicketStore::speedrun_best(const QString &mode)
{
    const IniFile &file = progress_->file();
    const QString section = speedrun_section(mode);
    return QJsonObject{{kBest, int_of(file, section, kBest)},
                       {kStreak, int_of(file, section, kStreak)},
                       {kAnswered, int_of(file, section, kAnswered)}};
}

QJsonObject TicketStore::save_speedrun(const QString &mode, int correct, int answered, int streak)
{
    IniFile &file = progress_->file();
    const QString section = speedrun_section(mode);
    // Without a positive number of answers there is no percentage to work out, and correct is
    // taken as it was given.
    const int result = answered > 0 ? score(correct, answered) : correct;
    file.set_value(section, kBest, std::max(int_of(file, section, kBest), result));
    // Best and streak rise independently and may come from different runs, while the answered
    // count below belongs to the latest one.
    file.set_value(section, kStreak, std::max(int_of(file, section, kStreak), streak));
    file.set_value(section, kAnswered, answered);
    progress_->save();
    return speedrun_best(mode);
}

// Adds one answer to the question's running counts. The ticket id and time are overwritten, so
// they tell of the latest answer. A blank question id has no key to be stored under and is
// ignored.
void TicketStore::record_answer(const QString &question_id, const QString &ticket_id, bool is_correct)
{
    const QString id = question_id.trimmed();
    if (id.isEmpty())
        return;
    IniFile &file = progress_->file();
    // Passing the old record through stats_record lets a first answer start from zeros and mends
    // damaged counts before they are written back. A record of 3 right and 1 wrong becomes 3 and 2
    // after a wrong answer.
    const QJsonObject now = stats_record(file.value(kSectionQuestions, id).toObject());
    const int correct = is_correct ? one_more(now.value(kCorrect).toInt()) : now.value(kCorrect).toInt();
    const int wrong = is_correct ? now.value(kWrong).toInt() : one_more(now.value(kWrong).toInt());
    file.set_value(
        kSectionQuestions, id,
        QJsonObject{
            {kTicketId, ticket_id.trimmed()}, {kCorrect, correct}, {kWrong, wrong}, {kAt, progress_->now_text()}});
    progress_->save();
}

// A question not answered yet gives a full record of zeros; a blank id gives an object without
// keys.
QJsonObject TicketStore::question_stats(const QString &question_id)
{
    const QString id = question_id.trimmed();
    if (id.isEmpty())
        return {};
    return stats_record(progress_->file().value(kSectionQuestions, id).toObject());
}

QJsonObject TicketStore::all_question_stats()
{
    const IniFile &file = progress_->file();
    // A learner's file can hold tens of thousands of questions: the object is filled in its own
    // key order, so that each insert lands at its end instead of moving the keys after it.
    QStringList ids = file.keys(kSectionQuestions);
    std::sort(ids.begin(), ids.end());
    QJsonObject out;
    for (const QString &id : std::as_const(ids)) {
        if (const std::optional<QJsonObject> stored = stored_stats(file, id))
            out.insert(id, stats_record(*stored));
    }
    return out;
}

QJsonObject TicketStore::progress_summary(const QString &category)
{
    // Sums over every stored record, and one look-up per question of the catalogue: no record
    // is built for the many questions the file may hold.
    const IniFile &file = progress_->file();
    // Wider than the stored counts, because the sum over many records may pass the range of int.
    qint64 correct = 0;
    qint64 wrong = 0;
    // These totals take in every stored record whatever the category asked for. The category
    // narrows the seen and catalogue counts alone. With 30 right and 10 wrong on file, answered is
    // 40 and percent 75.
    for (const QString &id : file.keys(kSectionQuestions)) {
        if (const std::optional<QJsonObject> stored = stored_stats(file, id)) {
            correct += stored_count(*stored, kCorrect);
            wrong += stored_count(*stored, kWrong);
        }
    }
    // Trimmed to match the keys that record_answer writes; an untrimmed id would miss its record.
    const auto id_of = [](const QJsonValue &question) { return text_of(question.toObject().value(kId)).trimmed(); };
    int seen = 0;
    for (const QJsonValue &question : all_questions(category)) {
        if (stored_stats(file, id_of(question)))
            ++seen;
    }
    // As many as mistake_questions lists: every question of the catalogue answered wrong at least once.
    int mistakes = 0;
    for (const QJsonValue &question : all_questions()) {
        const std::optional<QJsonObject> stored = stored_stats(file, id_of(question));
        if (stored && stored_count(*stored, kWrong) > 0)
            ++mistakes;
    }
    return QJsonObject{{kAnswered, correct + wrong},
                       {kCorrect, correct},
                       {kWrong, wrong},
                       {QStringLiteral("percent"), score(correct, correct + wrong)},
                       {QStringLiteral("questions"), seen},
                       {QStringLiteral("catalog"), total_questions(category)},
                       {kMistakes, mistakes}};
}

// Lists the catalogue's questions that were answered wrong at least once, worst first, each as a
// copy with its counts and last answer time added. Records whose question has left the catalogue
// do not appear.
QJsonArray TicketStore::mistake_questions(int limit)
{
    const IniFile &file = progress_->file();
    QList<QJsonObject> cards;
    for (const QJsonValue &entry : all_questions()) {
        QJsonObject card = entry.toObject();
        const std::optional<QJsonObject> stored = stored_stats(file, text_of(card.value(kId)).trimmed());
        // A question without a record gets an empty object, whose wrong count reads as 0, and is
        // skipped just below.
        const QJsonObject record = stored ? stats_record(*stored) : QJsonObject();
        const int wrong = record.value(kWrong).toInt();
        if (wrong <= 0)
            continue;
        card.insert(kWrong, wrong);
        card.insert(QStringLiteral("correctCount"), record.value(kCorrect).toInt());
        card.insert(QStringLiteral("lastAt"), record.value(kAt).toString());
        cards.append(card);
    }
    // More wrong answers come first, then the greater time text, then the smaller id. Ids compare
    // as text, so "10" stands before "9". Questions equal in all three keep their catalogue order,
    // as the sort is stable.
    std::stable_sort(cards.begin(), cards.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const int wrong_a = a.value(kWrong).toInt();
        const int wrong_b = b.value(kWrong).toInt();
        if (wrong_a != wrong_b)
            return wrong_a > wrong_b;
        const QString at_a = a.value(QStringLiteral("lastAt")).toString();
        const QString at_b = b.value(QStringLiteral("lastAt")).toString();
        if (at_a != at_b)
            return at_a > at_b;
        return text_of(a.value(kId)) < text_of(b.value(kId));
    });
    // Cut after sorting, so that the worst questions are the ones that stay. A limit of 0 or less
    // returns them all.
    if (limit > 0 && cards.size() > limit)
        cards.resize(limit);
    QJsonArray out;
    for (const QJsonObject &card : cards)
        out.append(card);
    return out;
}

// Forgets the answers to single questions and the mistake lists of the tickets. Best scores,
// attempts, times, speedrun results and the chosen category stay.
void TicketStore::reset_stats()
{
    IniFile &file = progress_->file();
    file.remove_section(kSectionQuestions);
    const QString prefix = kSectionTickets + QLatin1Char('/');
    for (const QString &section : file.sections()) {
        // The has_key test keeps the loop from adding an empty list to ticket sections that had
        // none.
        if (section.startsWith(prefix) && file.has_key(section, kMistakes))
            file.set_value(section, kMistakes, QJsonArray());
    }
    progress_->save();
}

void TicketStore::reset_progress()
{
    // Assigns into the shared object instead of replacing it, so every store over this progress is
    // emptied too. The chosen category and last ticket go with the rest.
    progress_->file() = IniFile();
    progress_->save();
}
