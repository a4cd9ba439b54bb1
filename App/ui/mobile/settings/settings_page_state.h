#pragma once

#include "kernel/providers/provider_container.h"
#include "ui/mobile/settings/settings_rows.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ql::settings {

/// The settings list (`SettingsPage.qml`): its rows for the session's account and organisation, and
/// where a tap leads. It follows the session and the safety offers while it exists.
class SettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// One map per row: key, titleKey, route, icon, objectName.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString accountName READ accountName NOTIFY changed)

public:
    explicit SettingsPageState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit SettingsPageState(ProviderContainer& container, QObject* parent = nullptr);

    QVariantList rows() const;
    QString accountName() const { return m_accountName; }

    /// The language row's subtitle for the locale shown ("en_GB" gives "English").
    Q_INVOKABLE QString languageName(const QString& localeName) const { return nativeLanguageOfLocale(localeName); }
    /// The theme row's text key for a mode name ("system", "light", "dark").
    Q_INVOKABLE QString themeTextKey(const QString& modeName) const;
    /// Opens the row's page over the home page; the location row first logs "TappedLocationSettings".
    Q_INVOKABLE void open(const QString& key);

Q_SIGNALS:
    void changed();

private:
    void follow();
    void recompute();

    ProviderContainer* m_container = nullptr;
    QList<SettingsRow> m_rows = settingsRows({});
    QString m_accountName;
    std::vector<Subscription> m_subscriptions;
};

} // namespace ql::settings
