#pragma once

#include <QList>
#include <QString>

// The authors section's fixed content and its support mail link.
namespace AuthorsRules {

// The support address: a build setting (ZORVEL_SUPPORT_EMAIL).
extern const QString SUPPORT_EMAIL;
extern const QString MAIL_SUBJECT;
extern const QString ADS_CAPTION;
extern const QString MAIL_FAILED_FORMAT;

struct Credit {
    QString glyph;
    QString name;
    QString role;
    QString contact;
};
// The four credit cards, in order; the first carries the support address.
const QList<Credit> &credits();

// "mailto:<address>?subject=<subject>", the address as it stands and the subject
// percent-encoded as UTF-8 (everything but letters, digits and "-._~" escaped).
QString mail_url(const QString &address = SUPPORT_EMAIL, const QString &subject = MAIL_SUBJECT);

} // namespace AuthorsRules
