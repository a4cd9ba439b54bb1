/*
 * Converts the list of keychain keys to and from the compact JSON array stored in its index entry.
 */
#include "platform/secure_store/keychain_index.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ql {

QStringList readKeychainIndex(const QString& text, const QString& indexKey)
{
    QStringList keys;
    // Damaged text parses to a null document, whose array() is empty, so it yields no keys.
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue& value : array) {
        if (value.isString() && value.toString() != indexKey)
            keys.append(value.toString());
    }
    keys.sort();
    // For ["b","a","b"] the result is a, b.
    keys.removeDuplicates();
    return keys;
}

QString writeKeychainIndex(const QStringList& keys)
{
    QJsonArray array;
    for (const QString& key : keys)
        array.append(key);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace ql
