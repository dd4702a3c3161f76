// The driver registry. Drivers are looked up by name at connection time, so a deployment decides
// which backend answers a name.
#include "db/Driver.h"

#include "core/Errors.h"

#include <QHash>
#include <QRegularExpression>

namespace qelta::db {

Statement::~Statement() = default;
Connection::~Connection() = default;
Driver::~Driver() = default;

namespace {
QHash<QString, std::shared_ptr<Driver>>& drivers()
{
    static QHash<QString, std::shared_ptr<Driver>> registry;
    return registry;
}
} // namespace

QString contextLine(const QString& sql)
{
    static const QRegularExpression secret(QStringLiteral("(IDENTIFIED\\s+BY\\s+)\\S+"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = QString(sql).replace(secret, QStringLiteral("\\1***")).trimmed();
    const qsizetype br = trimmed.indexOf(u'\n');
    return br < 0 ? trimmed : trimmed.left(br).trimmed() + QStringLiteral(" ...");
}

void registerDriver(std::shared_ptr<Driver> driver)
{
    const QString key = driver->name().toUpper();
    drivers().insert(key, std::move(driver));
}

bool isDriverRegistered(const QString& name)
{
    return drivers().contains(name.toUpper());
}

std::shared_ptr<Driver> findDriver(const QString& name)
{
    auto it = drivers().constFind(name.toUpper());
    if (it == drivers().constEnd())
        throw ComponentError(QStringLiteral("Driver '%1' is not installed").arg(name));
    return *it;
}

} // namespace qelta::db
