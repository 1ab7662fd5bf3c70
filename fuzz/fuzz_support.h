#pragma once

#include "platform/clock.h"
#include "platform/system_services.h"
#include "platform/token_vault.h"

#include <QByteArray>
#include <QDir>
#include <QJsonValue>
#include <QTemporaryDir>

// What the entries share: reading an input as server JSON, one scratch folder per run, and the
// smallest stand-ins for the platform that the stores need.
namespace FuzzSupport {

// The input as a reply body: the JSON it holds, else the whole input as one text (a body that
// is not JSON reaches the readers as a bare text value).
QJsonValue json_of(const QByteArray &input);
// The input cut at its first newline: the first part and the rest (both may be empty).
std::pair<QByteArray, QByteArray> split_first(const QByteArray &input);

// A folder for the run, emptied of a file before each input writes it.
const QDir &scratch();
QString fresh_file(const QString &name, const QByteArray &bytes);

Clock &clock();

class QuietSystem final : public SystemServices {
public:
    using SystemServices::SystemServices;
    QString platform_name() const override { return QStringLiteral("Linux"); }
    QString os_name() const override { return QStringLiteral("Linux"); }
};

// Answers every call at once: nothing stored, every write taken.
class NullVault final : public TokenVault {
public:
    using TokenVault::TokenVault;
    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;
};

} // namespace FuzzSupport
