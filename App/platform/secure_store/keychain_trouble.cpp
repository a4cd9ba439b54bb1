/*
 * Finds out why a keychain call failed and carries the answer in an exception. The diagnosis asks
 * the session bus a series of questions, from the connection through the service and its default
 * collection to the lock and the prompter, and stops at the first answer that settles the cause.
 * That cause then goes into KeychainUnavailable, which joins a fixed explanation with the
 * keychain's own text. Callers get the cause back from a caught failure through keychainTroubleOf.
 */
#include "platform/secure_store/keychain_trouble.h"

#include "kernel/nested_failure.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <qcoro/qcorodbuspendingreply.h>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

const QString kSecrets = u"org.freedesktop.secrets"_s;
// The desktop's prompter, through which gnome-keyring asks for a keyring's password.
const QString kSystemPrompter = u"org.gnome.keyring.SystemPrompter"_s;
// Limits each bus call separately. The longest path makes five calls one after another, so a
// diagnosis can wait close to ten seconds.
constexpr int kBusTimeoutMs = 2000;

QDBusMessage busCall(const QString& method)
{
    return QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
                                          method);
}

QString troubleName(KeychainTrouble trouble)
{
    // With no default label, a compiler that warns about unhandled enumerators points out a new
    // one; Other leaves the switch for the return below.
    switch (trouble) {
    case KeychainTrouble::NoSessionBus:
        return u"NoSessionBus"_s;
    case KeychainTrouble::NoSecretService:
        return u"NoSecretService"_s;
    case KeychainTrouble::NoKeyring:
        return u"NoKeyring"_s;
    case KeychainTrouble::Locked:
        return u"Locked"_s;
    case KeychainTrouble::UnlockRefused:
        return u"UnlockRefused"_s;
    case KeychainTrouble::Other:
        break;
    }
    return u"Other"_s;
}

} // namespace

// The explanation comes first and the keychain's text follows in brackets, as in "The keyring is
// locked: unlocking it was refused. (text)".
KeychainUnavailable::KeychainUnavailable(KeychainTrouble trouble, QString code, const QString& keychainText)
    : PlatformException(std::move(code), keychainTroubleText(trouble) + u" ("_s + keychainText + u')', troubleName(trouble))
    , m_trouble(trouble)
{
}

QString keychainTroubleText(KeychainTrouble trouble)
{
    switch (trouble) {
    case KeychainTrouble::NoSessionBus:
        return u"No session bus: the keyring (Secret Service) is reached over the D-Bus session bus, and there is none."_s;
    case KeychainTrouble::NoSecretService:
        return u"No keyring: nothing provides the Secret Service (such as gnome-keyring) on the session bus."_s;
    case KeychainTrouble::NoKeyring:
        return u"The keyring service has no default keyring, and none could be made."_s;
    case KeychainTrouble::Locked:
        return u"The keyring is locked, and no prompt to unlock it could be shown."_s;
    case KeychainTrouble::UnlockRefused:
        return u"The keyring is locked: unlocking it was refused."_s;
    case KeychainTrouble::Other:
        break;
    }
    return u"The keyring is there and unlocked, but it refused the call."_s;
}

std::optional<KeychainTrouble> keychainTroubleOf(const std::exception_ptr& failure)
{
    // The cause is taken from the exception object, so rewording a message cannot change the
    // result.
    return findNestedFailure<KeychainUnavailable>(failure, [](const KeychainUnavailable& found) { return found.trouble(); });
}

// The order of the checks matters: each one relies on what the earlier ones established, so a
// later answer means little if an earlier check is skipped.
QCoro::Task<KeychainTrouble> diagnoseKeychain(KeychainFailure failure)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return KeychainTrouble::NoSessionBus;

    // The question goes to the bus itself, not to the secret service, because NameHasOwner only
    // reports whether the name is taken and does not start a service. An error or a timeout counts
    // as no owner.
    QDBusMessage hasOwner = busCall(u"NameHasOwner"_s);
    hasOwner << kSecrets;
    QDBusPendingReply<bool> owned = bus.asyncCall(hasOwner, kBusTimeoutMs);
    co_await owned;
    if (owned.isError() || !owned.value())
        co_return KeychainTrouble::NoSecretService;

    QDBusMessage readAlias = QDBusMessage::createMethodCall(kSecrets, u"/org/freedesktop/secrets"_s,
                                                            u"org.freedesktop.Secret.Service"_s, u"ReadAlias"_s);
    // The alias "default" leads to the collection new secrets go to by default; the service
    // answers with the path "/" when no collection has that alias.
    readAlias << u"default"_s;
    QDBusPendingReply<QDBusObjectPath> alias = bus.asyncCall(readAlias, kBusTimeoutMs);
    co_await alias;
    // The service had an owner a moment ago, so a failure here says nothing about a keyring and is
    // reported as Other.
    if (alias.isError())
        co_return KeychainTrouble::Other;
    const QString collection = alias.value().path();
    if (collection.isEmpty() || collection == u"/"_s)
        co_return KeychainTrouble::NoKeyring;

    // The lock state is a D-Bus property, so it is read through the standard Properties interface
    // and arrives wrapped in a variant, which is unwrapped below.
    QDBusMessage getLocked = QDBusMessage::createMethodCall(kSecrets, collection, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    getLocked << u"org.freedesktop.Secret.Collection"_s << u"Locked"_s;
    QDBusPendingReply<QDBusVariant> locked = bus.asyncCall(getLocked, kBusTimeoutMs);
    co_await locked;
    // An alias naming a collection that is not there: the default keyring is missing.
    if (locked.isError())
        co_return KeychainTrouble::NoKeyring;
    // The keyring is open, so the lock cannot explain the failed call.
    if (!locked.value().variant().toBool())
        co_return KeychainTrouble::Other;

    // Locked: was an unlock prompt shown (and refused), or could none be shown? gnome-keyring answers both
    // alike. Its prompter stays on the bus for seconds after a prompt ends, while one that could not start
    // (no display for it) never takes its name: that tells them apart however slow the machine is. A
    // Secret Service without that prompter leaves only the time the call took.
    QDBusMessage hasPrompter = busCall(u"NameHasOwner"_s);
    hasPrompter << kSystemPrompter;
    QDBusPendingReply<bool> prompter = bus.asyncCall(hasPrompter, kBusTimeoutMs);
    co_await prompter;
    // A failed query does not end the diagnosis; it falls through to the checks below.
    if (!prompter.isError() && prompter.value())
        co_return KeychainTrouble::UnlockRefused;
    // Activatable names are those the bus could start on demand. A prompter that is listed here
    // but was not found running points to a prompt that never appeared, so the result is Locked.
    const QDBusMessage listActivatable = busCall(u"ListActivatableNames"_s);
    QDBusPendingReply<QStringList> activatable = bus.asyncCall(listActivatable, kBusTimeoutMs);
    co_await activatable;
    if (!activatable.isError() && activatable.value().contains(kSystemPrompter))
        co_return KeychainTrouble::Locked;
    // Last resort, by time alone: a call that took at least unlockPromptTime is read as a prompt
    // that was shown and refused, a shorter one as no prompt. A time equal to the limit counts as
    // refused.
    co_return failure.took >= unlockPromptTime ? KeychainTrouble::UnlockRefused : KeychainTrouble::Locked;
}

} // namespace ql
