#pragma once

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace ql {
class L10n;
}

namespace ql::home {

class SosCountdownReaction;
class EscortlineCountdownReaction;

/// The country of the device's current position for the emergency-location check: the country name of
/// the reverse-geocoded place, or none.
class CurrentCountryLookup {
public:
    virtual ~CurrentCountryLookup() = default;
    virtual QCoro::Task<std::optional<QString>> countryName() = 0;
};

/// The lookup through the position facade (`location::qlLocationProvider`): none without a position; a
/// failed reverse geocoding is logged and gives none.
class PositionCountryLookup final : public CurrentCountryLookup {
public:
    explicit PositionCountryLookup(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<std::optional<QString>> countryName() override;

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<CurrentCountryLookup>> currentCountryLookupProvider;

/// "It looks like you're in", a blank, the country, ".", a line break and "Is this correct?".
QString emergencyLocationMessage(const L10n& texts, const QString& country);
/// A single quote, the organisation's name, a single quote and a blank, then the safety-settings tip.
QString safetyTipMessage(const L10n& texts, const QString& organizationName);

/// What the home page does while it exists (QML element `HomePageState` in `HomePage.qml`). On its first
/// build it listens to incoming links (a valid device-registration link opens "/device_registration"),
/// registers for push messages and, only once that completed, runs the emergency-location check, the
/// safety-settings tip and the inbox reload; after the first frame it restores a journey that ran
/// before the application stopped. It holds the SOS and journey countdown reactions. Everything it
/// subscribed is cancelled when it goes. The dialogs are the page's: it asks for them with signals.
class HomePageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The safety-settings tip waits to be answered (at most one page of the run holds one at a time).
    Q_PROPERTY(bool tipPending READ tipPending NOTIFY tipChanged)
    Q_PROPERTY(QString tipOrganization READ tipOrganization NOTIFY tipChanged)
    /// The home page is the top page ("/home" is the router's location, no alert shown in the
    /// communications tab): only then is its tip shown.
    Q_PROPERTY(bool onTop READ onTop NOTIFY onTopChanged)

public:
    /// Over the container screen objects read (`qmlProviderContainer`).
    explicit HomePageState(QObject* parent = nullptr);
    explicit HomePageState(ProviderContainer& container, QObject* parent = nullptr);
    ~HomePageState() override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    /// The first-build steps (once).
    void start();
    /// The step after the first frame (once).
    Q_INVOKABLE void afterFirstFrame();

    /// The member confirmed the country of the emergency-location dialog.
    Q_INVOKABLE void confirmEmergencyCountry(const QString& country);
    /// The member pressed the tip's button: the tip is answered and the safety settings open.
    Q_INVOKABLE void openSafetySettings();

    bool tipPending() const { return m_tipPending; }
    QString tipOrganization() const { return m_tipOrganization; }
    bool onTop() const { return m_onTop; }

    /// The two dialogs' texts in the current language.
    Q_INVOKABLE QString emergencyLocationText(const QString& country) const;
    Q_INVOKABLE QString safetyTipText(const QString& organizationName) const;

    /// The push subscriptions kept while the page exists.
    qsizetype pushSubscriptionCount() const { return m_pushSubscriptions.size(); }

Q_SIGNALS:
    /// Ask the member whether `country` is the emergency country (a dialog a tap outside leaves open).
    void emergencyLocationConfirmationRequested(const QString& country);
    /// Show the safety-settings tip for the organisation (a dialog a tap outside leaves open), while
    /// the page is on top.
    void safetyTipRequested(const QString& organizationName);
    void tipChanged();
    void onTopChanged();

private:
    QCoro::Task<void> registerForPush(std::optional<rest::QLOrganizationSettingsDto> settings);
    QCoro::Task<void> checkEmergencyLocation();
    void showSafetyTip(const std::optional<rest::QLOrganizationSettingsDto>& settings);
    void followTopPage();
    void releaseTip();

    ProviderContainer* m_container = nullptr;
    bool m_started = false;
    bool m_firstFrameSeen = false;
    bool m_tipPending = false;
    QString m_tipOrganization;
    bool m_onTop = true;
    QList<QMetaObject::Connection> m_linkConnections;
    QList<QMetaObject::Connection> m_pushSubscriptions;
    std::vector<Subscription> m_shownAlert;
    std::unique_ptr<SosCountdownReaction> m_sosReaction;
    std::unique_ptr<EscortlineCountdownReaction> m_journeyReaction;
};

} // namespace ql::home
