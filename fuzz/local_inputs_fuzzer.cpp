// The program's readers of local files and links that others may have written, one per kind byte (the
// input's first byte): the preferences file, the user-defaults file, the managed-values file (overlaid
// on a fixed user file), the background parameters kept in the preferences, incoming app links, and the
// keychain store's index entry (any other program of the member's session may write the keychain).
// Files are written to a private temporary folder and read as the program reads them. A reader either
// gives its result or fails with one of its own failures (ql::Error, ql::Exception); anything else, or a
// crash, is a finding.

#include "fuzz_support.h"

#include "kernel/errors.h"
#include "platform/app_links/app_link.h"
#include "platform/preferences/preferences.h"
#include "platform/secure_store/keychain_index.h"
#include "ql_macos_userdefaults_standard/user_defaults_store.h"
#include "utils/background_parameters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

using ql::fuzz::finding;

enum Kind : std::uint8_t {
    preferencesFile,
    userDefaultsFile,
    managedFile,
    backgroundParameters,
    appLink,
    keychainIndex,
    kindCount
};

const QString& folder()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

QString written(const QString& name, QByteArrayView bytes)
{
    const QString path = folder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        finding("cannot write the input file");
    file.write(bytes.data(), bytes.size());
    file.close();
    // The managed file is read only when writable by its owner alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

void readPreferences(QByteArrayView bytes)
{
    const ql::Preferences store(written(QStringLiteral("preferences.json"), bytes));
    for (const QString& key : store.keys()) {
        if (!store.contains(key))
            finding("a listed preference is not there");
        (void)store.getString(key);
        (void)store.getBool(key);
        (void)store.getInt(key);
        (void)store.getStringList(key);
    }
}

void readDefaults(QByteArrayView user, QByteArrayView managed)
{
    const QString userPath = written(QStringLiteral("defaults.json"), user);
    const QString managedPath = written(QStringLiteral("managed.json"), managed);
    const ql::plugins::UserDefaultsStore store(userPath, managedPath);
    for (const auto& [key, value] : store.entries())
        (void)ql::plugins::UserDefaultsStore::describe(value);
    for (const auto& [key, value] : store.managedEntries())
        (void)ql::plugins::UserDefaultsStore::describe(value);
}

void readBackgroundParameters(QByteArrayView bytes)
{
    const std::string text(bytes.data(), std::size_t(bytes.size()));
    try {
        const ql::BackgroundParameters record = ql::BackgroundParameters::fromJson(text);
        (void)record.toString();
        if (!(ql::BackgroundParameters::fromJson(record.toJson()) == record))
            finding("background parameters did not read their own JSON back");
    } catch (const ql::Error&) {
    } catch (const ql::Exception&) {
    }
    ql::Preferences store;
    store.setString(ql::BackgroundParameters::preferencesKey(), QString::fromUtf8(bytes));
    (void)ql::getBackgroundParametersFromSharedPreferences(store);
}

void readLink(QByteArrayView bytes)
{
    const std::optional<ql::platform::AppLink> link = ql::platform::AppLink::parse(QString::fromUtf8(bytes));
    if (!link)
        return;
    (void)link->toString();
    for (const auto& item : link->queryItems())
        (void)link->queryValue(item.first);
    (void)ql::platform::encodeUriComponent(link->text());
}

// The index as the keychain store reads it: sorted, no duplicates, never the index's own key, and what
// the store writes back reads as the same list.
void readKeychainIndexText(QByteArrayView bytes)
{
    const QString indexKey = QStringLiteral("ql_secure_store_index");
    const QStringList keys = ql::readKeychainIndex(QString::fromUtf8(bytes), indexKey);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == indexKey)
            finding("the keychain index lists itself");
        if (i > 0 && !(keys[i - 1] < keys[i]))
            finding("the keychain index is not sorted or has a duplicate");
    }
    if (ql::readKeychainIndex(ql::writeKeychainIndex(keys), indexKey) != keys)
        finding("the keychain index did not read its own text back");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ql::fuzz::installAddressSpaceLimit();
    // The readers warn about every unreadable file; a run would print little else.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (folder().isEmpty())
        finding("no temporary folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Kind kind = Kind(data[0] % kindCount);
    const QByteArrayView body(data + 1, qsizetype(size - 1));
    switch (kind) {
    case preferencesFile:
        readPreferences(body);
        break;
    case userDefaultsFile:
        readDefaults(body, {});
        break;
    case managedFile:
        readDefaults(QByteArrayView("{\"a\":1,\"managedKey\":\"user\"}"), body);
        break;
    case backgroundParameters:
        readBackgroundParameters(body);
        break;
    case appLink:
        readLink(body);
        break;
    case keychainIndex:
        readKeychainIndexText(body);
        break;
    case kindCount:
        break;
    }
    return 0;
}
