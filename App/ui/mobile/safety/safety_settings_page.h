#pragma once

// The safety settings page and the duress-code page. The duress code stays in C++: the settings page
// knows only whether one is set, and the duress-code page holds the first visit's code as an opaque
// handle and asks this object what an entry means.

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace ql::session {
class SessionManager;
}

namespace ql::safety {

/// Whether the settings page may be left: without a duress code where one applies, the dialog
/// `duressCodeWarning`; else with an emergency country, yes; else where the current country applies,
/// the dialog `emergencyLocationWarning`; else yes. The dialogs wait for their OK.
QCoro::Task<bool> validateSettings(Ref ref, std::shared_ptr<session::SessionManager> session);

/// The steps after the settings page's first frame: camera, then microphone access, the "permissions"
/// debug line, the current position, the `emergencyLocationPoping` dialog when `countryApplied` (the
/// current country applied at the first build) and no emergency country is set, then onboarding done.
QCoro::Task<void> safetySettingsFirstFrame(Ref ref, bool countryApplied);

/// A tap on the duress-code row: the SOS and journey warnings, else the duress-code page without a
/// code, else the confirmed clearing (stores "CLEARED", records "UserClearedDuressCode").
QCoro::Task<void> tapDuressCodeRow(Ref ref);

/// "/safetySetting": the rows' values and the page's steps.
class SafetySettingPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showDuressCode READ showDuressCode NOTIFY changed)
    Q_PROPERTY(bool showCurrentCountry READ showCurrentCountry NOTIFY changed)
    /// Whether the member has a duress code (never the code itself).
    Q_PROPERTY(bool hasDuressCode READ hasDuressCode NOTIFY changed)
    Q_PROPERTY(QString phoneNumber READ phoneNumber NOTIFY changed)
    Q_PROPERTY(QString phoneCountryName READ phoneCountryName NOTIFY changed)
    /// "+" and the safety phone country's calling code ("+" alone without one).
    Q_PROPERTY(QString phonePrefix READ phonePrefix NOTIFY changed)
    Q_PROPERTY(QString emergencyCountryName READ emergencyCountryName NOTIFY changed)

public:
    explicit SafetySettingPageState(QObject* parent = nullptr);
    SafetySettingPageState(ProviderContainer* container, QObject* parent);
    ~SafetySettingPageState() override;

    bool showDuressCode() const { return m_rows.showDuressCode; }
    bool showCurrentCountry() const { return m_rows.showCurrentCountry; }
    bool hasDuressCode() const { return m_rows.hasDuressCode; }
    QString phoneNumber() const { return m_rows.phoneNumber; }
    QString phoneCountryName() const { return m_rows.phoneCountryName; }
    QString phonePrefix() const { return m_rows.phonePrefix; }
    QString emergencyCountryName() const { return m_rows.emergencyCountryName; }

    /// After the first frame: the page's leave check is installed on its route and the first-frame
    /// steps run (once).
    Q_INVOKABLE void opened();
    Q_INVOKABLE void tapDuressCode();
    /// Stores the number field's text unchanged (the empty text too).
    Q_INVOKABLE void savePhoneNumber(const QString& text);
    Q_INVOKABLE void tapPhoneCountry();
    Q_INVOKABLE void tapEmergencyCountry();
    /// The name shown for the country stored as `name` to a member reading `localeName` (`name` itself
    /// when the list has no such country).
    Q_INVOKABLE QString countryDisplayName(const QString& name, const QString& localeName) const;

signals:
    void changed();

private:
    /// What the rows show, read anew from the session and the providers at every change.
    struct Rows {
        bool showDuressCode = false;
        bool showCurrentCountry = false;
        bool hasDuressCode = false;
        QString phoneNumber;
        QString phoneCountryName;
        QString phonePrefix = QStringLiteral("+");
        QString emergencyCountryName;
        bool operator==(const Rows&) const = default;
    };

    Ref ref() const;
    std::shared_ptr<session::SessionManager> session() const;
    /// Reads the rows' values; `changed` when they differ. Reading a provider may rebuild it and
    /// call back here: the values are read again once the outer read ends.
    void refresh();

    ProviderContainer* m_container;
    Rows m_rows;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    /// Whether the current country applied when the page was built.
    bool m_countryAtFirstBuild = false;
    std::vector<Subscription> m_subscriptions;
    std::optional<std::uint64_t> m_entryId;
    bool m_opened = false;
};

/// "/safetySetting/create_duress_code": choosing a code (no `code`) or confirming it (`code`, the opaque
/// handle of the first visit's code).
class SafetySettingDuressCodePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY codeChanged)

public:
    explicit SafetySettingDuressCodePageState(QObject* parent = nullptr);
    SafetySettingDuressCodePageState(ProviderContainer* container, QObject* parent);

    QVariant code() const { return m_codeValue; }
    void setCode(const QVariant& code);
    bool confirming() const { return m_chosen.has_value(); }

    /// Four characters and, when confirming, equal to the chosen code.
    Q_INVOKABLE bool isValid(const QString& entry) const;
    /// `confirmCodeErrorTip` for a four-character entry that differs from the chosen code, else empty.
    Q_INVOKABLE QString validate(const QString& entry) const;
    Q_INVOKABLE bool isError(const QString& entry) const { return !validate(entry).isEmpty(); }
    /// Confirming: stores the code and returns to the settings page. Choosing: the confirming visit.
    Q_INVOKABLE void clickContinueBtn(const QString& entry);
    /// Returns to the settings page, storing nothing.
    Q_INVOKABLE void clickCancelBtn();

signals:
    void codeChanged();

private:
    ProviderContainer* m_container;
    QVariant m_codeValue;
    std::optional<QString> m_chosen;
};

} // namespace ql::safety
