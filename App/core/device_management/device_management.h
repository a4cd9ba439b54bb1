#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ql::device_management {

/// Reads the values an organisation manages for this device, loaded once at start-up. Every read
/// throws ql::Exception "*** please run await configureDeviceManagement()" before the values were loaded.
class DeviceManagement {
public:
    virtual ~DeviceManagement() = default;

    /// The 19 keys the application knows, in their fixed order.
    static const QStringList& possibleKeys();

    /// The value as text: a text as it is, an integer or a Boolean in its text form; none when absent.
    /// Any other kind of value throws ql::TypeError.
    virtual std::optional<QString> getStringValue(const QString& key) const = 0;

    /// A Boolean as it is; a text is true exactly when its lower-case form is "true"; an integer is true
    /// unless 0; none when absent. Any other kind of value throws ql::TypeError.
    virtual std::optional<bool> getBooleanValue(const QString& key) const = 0;

    /// "pollingIntervalMinutes": an integer, or a text of an optional sign and decimal digits (other text
    /// throws ql::FormatException). None when absent, of another kind, or below 1.
    virtual std::optional<qint64> getIntValue() const = 0;

    QString orgCode() const;
    QString duressCode() const;
    QString safetyCountry() const;
    QString safetyCountryCode() const;
    QString safetyPhoneNumber() const;
    std::optional<bool> locationTrackingOn() const;
    bool locationTrackingEnforced() const;
    QString username() const;
    QString password() const;
    bool isSSO() const;
    bool forceStartInTray() const;
    bool forceDebugLogging() const;
    bool useInAppBrowserForSso() const;
    bool hideInAppBrowserForSso() const;
    std::optional<QString> prioritySound() const;
    std::optional<QString> criticalSound() const;
    bool hideExitMenuItem() const;

    /// The password sign-in is forced: no single sign-on, and both user name and password are set.
    bool shouldForceMdmUserPassLogin() const;
};

} // namespace ql::device_management
