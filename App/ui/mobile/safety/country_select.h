#pragma once

// The country picker: the country list as the picker shows and searches it, the session's two safety
// countries (the safety phone's and the emergency location's) with their choice by name, and the state
// of the picker page.

#include "core/http_client/country_model.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "kernel/providers/provider_container.h"

#include <QAbstractListModel>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ql::safety {

/// Which session country a picker edits.
enum class SelectCountryType { safety_phone, emergency_location };

/// The type a route extra names: the texts "safety_phone" and "emergency_location" or their numbers
/// (0 and 1); anything else is none.
std::optional<SelectCountryType> selectCountryTypeFrom(const QVariant& value);

/// The safety phone country while the session has none.
CountryModel defaultSafetyPhoneCountry();

/// The name shown for `country` to a member reading `localeName` ("de", "ar", "pt-BR"): the territory's
/// name in that language from ICU's locale data; the stored English name for English, for a code ICU
/// does not name, and for an empty locale. Only shown: choices and the session keep `name`.
QString countryDisplayName(const CountryModel& country, const QString& localeName);

/// The first country of the app's list whose name or native name is `name` (the list read once).
std::optional<CountryModel> countryNamed(const QString& name);

/// The picker's list: the whole country list, or the result of the last search. Lives for the run, so
/// an opened picker shows the last search's result.
class LoadCountry : public Notifier<AsyncValue<QList<CountryModel>>> {
public:
    explicit LoadCountry(Ref ref);

    /// Waits for the country list, keeps it as the whole list and shows it.
    static QCoro::Task<void> build(std::shared_ptr<LoadCountry> self);
    /// Shows, in list order, the countries whose lower-cased name or name in the member's language
    /// (`localeName`, the current language when not given) contains the lower-cased text or whose
    /// telephone prefix contains it.
    void searchCountry(const QString& text);
    void searchCountry(const QString& text, const QString& localeName);

private:
    Ref m_ref;
    QList<CountryModel> m_all;
};

extern const NotifierProvider<LoadCountry> loadCountryProvider;

/// One of the session's safety countries: loading while a choice runs, the country (or none), or the
/// failure of the last choice.
class SelectCountryProvider : public Notifier<AsyncValue<std::optional<CountryModel>>> {
public:
    SelectCountryProvider(Ref ref, SelectCountryType type);

    SelectCountryType type() const { return m_type; }
    /// The current country, none while loading or after a failure.
    std::optional<CountryModel> country() const;

    /// Chooses the first country of the list whose name or native name is `name` and stores it in the
    /// session. No such country: the state becomes the failure (a NotFoundError), nothing is stored, and
    /// the failure is thrown.
    virtual QCoro::Task<void> selectCountry(QString name);

private:
    Ref m_ref;
    SelectCountryType m_type;
};

/// The safety phone country (the default country while the session has none). Auto-disposed.
extern const NotifierProvider<SelectCountryProvider> selectSafetyPhoneCountryProvider;
/// The emergency country, possibly none. Auto-disposed.
extern const NotifierProvider<SelectCountryProvider> selectEmergencyCountryProvider;

/// The provider of a type.
const NotifierProvider<SelectCountryProvider>& selectCountryProviderFor(SelectCountryType type);

/// The picker's rows: "name" (the stored English name a choice names), "displayName" (the name in the
/// member's language), "phone" and "section" (the shown name's first letter in upper case, without its
/// accent outside English). In English the list keeps its order; in another language it is ordered by
/// the shown names as that language sorts them.
class CountryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { NameRole = Qt::UserRole + 1, PhoneRole, SectionRole, DisplayNameRole };

    using QAbstractListModel::QAbstractListModel;

    void setCountries(QList<CountryModel> countries, const QString& localeName = QString());
    const QList<CountryModel>& countries() const { return m_countries; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<CountryModel> m_countries;
    QStringList m_displayNames;
    QStringList m_sections;
};

/// The state of "/safetySetting/select_country": the picker's list by state, the search, and a tap.
class SelectCountryPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant selectCountryType READ selectCountryType WRITE setSelectCountryType NOTIFY typeChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY listChanged)
    Q_PROPERTY(QAbstractListModel* countries READ countries CONSTANT)

public:
    explicit SelectCountryPageState(QObject* parent = nullptr);
    SelectCountryPageState(ProviderContainer* container, QObject* parent);
    ~SelectCountryPageState() override;

    QVariant selectCountryType() const { return m_typeValue; }
    void setSelectCountryType(const QVariant& type);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QAbstractListModel* countries() { return &m_model; }

    /// A change of the search text.
    Q_INVOKABLE void search(const QString& text);
    /// A tap on the row of `name`: starts the choice without waiting for it and closes the page.
    Q_INVOKABLE void choose(const QString& name);

signals:
    void typeChanged();
    void listChanged();

private:
    void show(const AsyncValue<QList<CountryModel>>& state);

    ProviderContainer* m_container;
    QVariant m_typeValue;
    std::optional<SelectCountryType> m_type;
    CountryListModel m_model;
    Subscription m_listening;
    bool m_loading = true;
    bool m_failed = false;
};

} // namespace ql::safety
