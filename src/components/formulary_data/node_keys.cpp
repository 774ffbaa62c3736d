/*
 * Builds and parses the child keys of the tree. childKey joins a parent's key and a number, and
 * childNumber takes a key apart again, refusing any key that childKey could not have built for
 * that parent.
 */
#include "components/formulary_data/node_keys.h"

namespace formulary_data {

QString childKey(const QString& parentKey, qint64 number) {
    if (parentKey == RootKey)
        return QStringLiteral("_%1").arg(number);
    return parentKey + QLatin1Char('.') + QString::number(number);
}

std::optional<qint64> childNumber(const QString& parentKey, const QString& key) {
    const QString prefix =
        parentKey == RootKey ? QStringLiteral("_") : parentKey + QLatin1Char('.');
    if (!key.startsWith(prefix))
        return std::nullopt;
    const QString digits = key.mid(prefix.size());
    // Leading zeros are refused so each number has one key; otherwise "_03" would name child 3
    // beside "_3".
    if (digits.isEmpty() || digits.startsWith(QLatin1Char('0')))
        return std::nullopt;
    for (const QChar ch : digits)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    // toLongLong fails on digits beyond the qint64 range, so an overlong key is refused too.
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace formulary_data
