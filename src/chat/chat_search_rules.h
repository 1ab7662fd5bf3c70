#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

// The message search's pure rules: which messages match a query, the part of a long text a
// result shows, the occurrences highlighted in it, the count line and a result's head line.
namespace ChatSearchRules {

// Pages one run loads by itself, and pages one search (or one jump) loads at most.
constexpr int AUTO_PAGES = 8;
constexpr int MAX_PAGES = 40;
constexpr int RESULT_LIMIT = 100;
// The pause after the last letter typed before older pages are asked for.
constexpr int DEBOUNCE_MS = 200;
inline const QString HIGHLIGHT = QStringLiteral("#7A4A00");
inline const QString HIGHLIGHT_TEXT = QStringLiteral("#FFF4E0");

// A text longer than this is cut to a snippet of SNIPPET_CHARS around the first occurrence,
// which keeps SNIPPET_LEAD characters before it.
constexpr int WHOLE_TEXT_CHARS = 100;
constexpr int SNIPPET_CHARS = 120;
constexpr int SNIPPET_LEAD = 40;

inline const QString PROMPT_STATUS = QStringLiteral("Введите слово — ищем и в загруженной, и в старой переписке");
inline const QString SEARCHING_STATUS = QStringLiteral("Ищем раньше…");
inline const QString LOADING_MORE_STATUS = QStringLiteral("Загружаем ещё…");
inline const QString NOTHING_LOADED_STATUS =
    QStringLiteral("В загруженной части ничего не найдено — «Загрузить ещё» поищет глубже");
inline const QString NO_MATCHES_STATUS = QStringLiteral("Совпадений нет");
inline const QString LOAD_MORE_TEXT = QStringLiteral("Загрузить ещё 50 сообщений");
inline const QString NOT_FOUND_TOAST = QStringLiteral("Сообщение не найдено — возможно, оно скрыто или удалено");
inline const QString FOUND_TOAST = QStringLiteral("Сообщение найдено");
// "Показаны последние N сообщений — дальше поиск не листает".
QString limit_status(int messages);

// The messages whose text holds the query in any case (Cyrillic included), newest first, at
// most RESULT_LIMIT; those without an id, hidden or deleted are passed over, and only the text
// counts. `messages` is oldest first.
QList<QJsonObject> matches(const QList<QJsonObject> &messages, const QString &query,
                           const std::function<bool(const QString &)> &hidden = {});
// "Найдено: M · просмотрено последних N сообщений" while older ones exist, else "Найдено: M".
QString summary(int matches, int messages, bool has_more);

// The part of a text a result shows: the whole of a short one; else 120 characters from the
// start, or from 40 before the first occurrence when it lies further in, with "…" marking the
// cuts. Line breaks become blanks.
QString snippet(const QString &text, const QString &query);
// The text as label markup, each occurrence of the query (in any case, never overlapping) on
// the highlight colour and everything escaped, so markup in the text shows as written.
QString highlight(const QString &text, const QString &query);

// The head line of a result: "Вы" for an own message, else the sender's name or "Собеседник".
QString sender_text(const QJsonObject &message, const QString &my_id);
// "dd.MM HH:mm" in local time by the zone rules of the moment; for a text that does not read
// as a moment, the "HH:mm" written after its "T" (or "").
QString time_text(const QString &iso);

} // namespace ChatSearchRules
