#pragma once

#include <QString>
#include <QStringList>

namespace ql {

/// The keychain store's list of keys as kept in its index entry: a JSON array of key texts.
/// Reading gives the array's texts sorted, without duplicates and without `indexKey` itself; anything
/// that is not such an array (damaged, empty, another JSON value) reads as no keys, and entries that
/// are not texts are left out.
QStringList readKeychainIndex(const QString& text, const QString& indexKey);
/// The index entry's text for `keys`, as `readKeychainIndex` reads it.
QString writeKeychainIndex(const QStringList& keys);

} // namespace ql
