#pragma once

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql {

/// The app's secure store: text entries in the system keychain, readable after the member has unlocked
/// the session, kept on this device only. Failures of the keychain are thrown as
/// `platform_plugins::PlatformException` (code, message).
class SecureStore {
public:
    virtual ~SecureStore() = default;

    /// The entry's value, or none when there is no such entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /// Writes the entry, replacing what it held; writing no value deletes the entry.
    virtual QCoro::Task<void> write(QString key, std::optional<QString> value) = 0;
    /// Deletes the entry; an absent entry is left alone.
    virtual QCoro::Task<void> remove(QString key) = 0;
    /// Every entry, by key.
    virtual QCoro::Task<QMap<QString, QString>> readAll() = 0;
    /// Deletes every entry.
    virtual QCoro::Task<void> deleteAll() = 0;
};

} // namespace ql
