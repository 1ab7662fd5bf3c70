/*
 * Turns the JSON bodies of the two-factor and journal calls into plain records without ever
 * reporting a parse error. Each `from_json` reads the body as an object and takes its fields
 * through `json_text` or `whole`, which settle values of an unexpected type. Numbers are then held
 * to a lower bound where later arithmetic or display relies on it.
 */
#include "security/security_records.h"

#include "platform/json_text.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

QString trimmed_text(const QJsonObject &object, const char *key)
{
    return json_text(object.value(QLatin1String(key)), JsonText::PRECISE_TRIMMED);
}

// A whole number within int, or the fallback for anything else (a text, a fraction, 1e300).
int whole(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The range is tested before the cast, since converting a double that does not fit into int is
    // undefined. So 20.0 gives 20, while 2.5 and 1e300 give the fallback.
    if (!std::isfinite(number) || number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(number);
}

} // namespace

TwoFactorStatus TwoFactorStatus::from_json(const QJsonValue &body, bool enabled_default, int left_default)
{
    const QJsonObject object = body.toObject();
    TwoFactorStatus status;
    const QJsonValue enabled = object.value(QLatin1String("enabled"));
    // Only a real JSON boolean counts; the text "true" or the number 1 takes the default.
    status.enabled = enabled.isBool() ? enabled.toBool() : enabled_default;
    // The bound applies to the default too: a count of -3 from either source becomes 0.
    status.recovery_left = qMax(0, whole(object.value(QLatin1String("recoveryCodesLeft")), left_default));
    return status;
}

TwoFactorSetup TwoFactorSetup::from_json(const QJsonValue &body)
{
    const QJsonObject object = body.toObject();
    TwoFactorSetup setup;
    setup.secret = trimmed_text(object, "secret");
    // The second spelling is read only when the first key is absent. A first key that is present
    // but empty still wins.
    setup.otpauth_url = object.contains(QLatin1String("otpauthUrl")) ? trimmed_text(object, "otpauthUrl")
                                                                     : trimmed_text(object, "otpauth_url");
    // A missing or non-array value iterates as an empty array and leaves no codes. Empty codes are
    // dropped, the others keep their order.
    for (const QJsonValue &code : object.value(QLatin1String("recoveryCodes")).toArray()) {
        const QString text = json_text(code, JsonText::PRECISE);
        if (!text.isEmpty())
            setup.recovery_codes.append(text);
    }
    return setup;
}

LoginAuditEntry LoginAuditEntry::from_json(const QJsonValue &item)
{
    const QJsonObject object = item.toObject();
    LoginAuditEntry entry;
    entry.created_at = trimmed_text(object, "createdAt");
    entry.result = trimmed_text(object, "result");
    entry.action = json_text(object.value(QLatin1String("action")), JsonText::PRECISE);
    entry.login = trimmed_text(object, "login");
    entry.ip = trimmed_text(object, "ip");
    entry.user_agent = trimmed_text(object, "userAgent");
    return entry;
}

LoginJournalPage LoginJournalPage::from_json(const QJsonValue &body, int asked_limit, int asked_offset)
{
    const QJsonObject object = body.toObject();
    LoginJournalPage page;
    // An element that is not an object still adds a row with its fields read as missing, so the
    // row count matches the array's length.
    for (const QJsonValue &item : object.value(QLatin1String("items")).toArray())
        page.items.append(LoginAuditEntry::from_json(item));
    // Without a usable total, the rows received count as the whole journal.
    page.total = whole(object.value(QLatin1String("total")), int(page.items.size()));
    // At least 1, because the page steps add and subtract this limit and a 0 would leave them on
    // the same page.
    page.limit = qMax(1, whole(object.value(QLatin1String("limit")), asked_limit));
    page.offset = qMax(0, whole(object.value(QLatin1String("offset")), asked_offset));
    return page;
}
