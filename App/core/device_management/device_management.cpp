/*
 * Gives typed access to the managed settings. Each accessor looks up one fixed key as text or as a
 * boolean and either supplies a default or passes the absence on to the caller. Nothing is cached
 * here, so each call asks the lookup again.
 */
#include "core/device_management/device_management.h"

using namespace Qt::StringLiterals;

namespace ql::device_management {

const QStringList& DeviceManagement::possibleKeys()
{
    // The accessors below spell their keys again instead of using this list, so renaming a key
    // means changing both places.
    static const QStringList keys {
        u"orgCode"_s,
        u"duressCode"_s,
        u"safetyConnectionCountry"_s,
        u"safetyConnectionCountryCode"_s,
        u"safetyConnectionPhoneNumber"_s,
        u"locationTrackingOn"_s,
        u"locationTrackingOn.Enforced"_s,
        u"username"_s,
        u"password"_s,
        u"isSSO"_s,
        u"forceStartInTray"_s,
        u"forceDebugLogging"_s,
        u"useInAppBrowserForSSO"_s,
        u"hideInAppBrowserForSSO"_s,
        u"prioritySound"_s,
        u"criticalSound"_s,
        u"hideExitMenuItem"_s,
        u"keepNotifyingUntilActioned"_s,
        u"pollingIntervalMinutes"_s,
    };
    return keys;
}

QString DeviceManagement::orgCode() const
{
    // An unset code and one set to empty text look the same to the caller; the other accessors
    // that return a plain string work likewise.
    return getStringValue(u"orgCode"_s).value_or(QString());
}

QString DeviceManagement::duressCode() const
{
    return getStringValue(u"duressCode"_s).value_or(QString());
}

QString DeviceManagement::safetyCountry() const
{
    return getStringValue(u"safetyConnectionCountry"_s).value_or(QString());
}

QString DeviceManagement::safetyCountryCode() const
{
    return getStringValue(u"safetyConnectionCountryCode"_s).value_or(QString());
}

QString DeviceManagement::safetyPhoneNumber() const
{
    return getStringValue(u"safetyConnectionPhoneNumber"_s).value_or(QString());
}

std::optional<bool> DeviceManagement::locationTrackingOn() const
{
    // Left optional so that a caller can tell "not managed" from a managed false.
    return getBooleanValue(u"locationTrackingOn"_s);
}

bool DeviceManagement::locationTrackingEnforced() const
{
    // The dot is part of one flat key. The flag is read independently of locationTrackingOn, so it
    // can be true while that value is absent.
    return getBooleanValue(u"locationTrackingOn.Enforced"_s).value_or(false);
}

QString DeviceManagement::username() const
{
    return getStringValue(u"username"_s).value_or(QString());
}

QString DeviceManagement::password() const
{
    return getStringValue(u"password"_s).value_or(QString());
}

bool DeviceManagement::isSSO() const
{
    return getBooleanValue(u"isSSO"_s).value_or(false);
}

bool DeviceManagement::forceStartInTray() const
{
    return getBooleanValue(u"forceStartInTray"_s).value_or(false);
}

bool DeviceManagement::forceDebugLogging() const
{
    return getBooleanValue(u"forceDebugLogging"_s).value_or(false);
}

bool DeviceManagement::useInAppBrowserForSso() const
{
    return getBooleanValue(u"useInAppBrowserForSSO"_s).value_or(false);
}

bool DeviceManagement::hideInAppBrowserForSso() const
{
    return getBooleanValue(u"hideInAppBrowserForSSO"_s).value_or(false);
}

std::optional<QString> DeviceManagement::prioritySound() const
{
    // No default is filled in: an absent value stays distinct from the text "default".
    return getStringValue(u"prioritySound"_s);
}

std::optional<QString> DeviceManagement::criticalSound() const
{
    return getStringValue(u"criticalSound"_s);
}

bool DeviceManagement::hideExitMenuItem() const
{
    return getBooleanValue(u"hideExitMenuItem"_s).value_or(false);
}

bool DeviceManagement::shouldForceMdmUserPassLogin() const
{
    // Holds only with both credentials non-empty and SSO off or unset. A username with no password
    // gives false, because the missing password reads as empty; with both present, isSSO set to
    // true still gives false.
    return !isSSO() && !username().isEmpty() && !password().isEmpty();
}

} // namespace ql::device_management
