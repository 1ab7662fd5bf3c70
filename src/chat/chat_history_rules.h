#pragma once

#include <QJsonObject>
#include <QString>

// What a row of the history viewer says.
namespace ChatHistoryRules {

inline const QString PHOTO_TEXT = QStringLiteral("📷 Фото");
inline const QString NO_TEXT = QStringLiteral("(без текста)");
inline const QString PEER_FALLBACK = QStringLiteral("Собеседник");
inline const QString OWN_SENDER = QStringLiteral("Вы");

// "dd.MM HH:mm" in local time by the zone rules of that moment; a time that cannot be read
// gives the five characters after its "T", or nothing.
QString time_text(const QString &iso);
QString sender_text(const QJsonObject &message, const QString &my_id);
// The deleted label, the trimmed text, the photo mark or the no-text mark.
QString body_text(const QJsonObject &message);

} // namespace ChatHistoryRules
