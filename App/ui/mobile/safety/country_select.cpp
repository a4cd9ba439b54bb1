#include "ui/mobile/safety/country_select.h"

#include "core/http_client/country_list.h"
#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "router/router_providers.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

const QString kCountrySelectTag = u"SelectCountry"_s;

/// The country list of the choices, filled once from the asset by the first choice.
QList<CountryModel>& countrySelectCache() {
    static QList<CountryModel> cache;
    return cache;
}

std::shared_ptr<LoadCountry> makeLoadCountry(Ref& ref) {
    auto made = std::make_shared<LoadCountry>(ref);
    spawn(LoadCountry::build(made));
    return made;
}

} // namespace

std::optional<SelectCountryType> selectCountryTypeFrom(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == u"safety_phone"_s)
            return SelectCountryType::safety_phone;
        if (text == u"emergency_location"_s)
            return SelectCountryType::emergency_location;
        return std::nullopt;
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || !value.isValid())
        return std::nullopt;
    if (number == 0)
        return SelectCountryType::safety_phone;
    if (number == 1)
        return SelectCountryType::emergency_location;
    return std::nullopt;
}

CountryModel defaultSafetyPhoneCountry() {
    return CountryModel{u"United States"_s, u"United States"_s, u"US"_s, u"1"_s};
}

LoadCountry::LoadCountry(Ref ref)
    : Notifier(AsyncValue<QList<CountryModel>>::loading())
    , m_ref(std::move(ref)) {}

QCoro::Task<void> LoadCountry::build(std::shared_ptr<LoadCountry> self) {
    try {
        QList<CountryModel> countries = co_await self->m_ref.future(loadCountryModelListProvider);
        self->m_all = countries;
        if (self->mounted())
            self->setState(AsyncValue<QList<CountryModel>>::data(std::move(countries)));
    } catch (...) {
        const auto failure = std::current_exception();
        Log::e(kCountrySelectTag, u"The country list could not be read"_s, failure);
        if (self->mounted())
            self->setState(AsyncValue<QList<CountryModel>>::error(failure));
    }
}

void LoadCountry::searchCountry(const QString& text) {
    setState(AsyncValue<QList<CountryModel>>::loading());
    const QString wanted = text.toLower();
    QList<CountryModel> found;
    for (const CountryModel& country : std::as_const(m_all)) {
        if (country.name.toLower().contains(wanted) || country.phone.contains(text))
            found.append(country);
    }
    setState(AsyncValue<QList<CountryModel>>::data(std::move(found)));
}

const NotifierProvider<LoadCountry> loadCountryProvider("loadCountryProvider", &makeLoadCountry);

SelectCountryProvider::SelectCountryProvider(Ref ref, SelectCountryType type)
    : Notifier(AsyncValue<std::optional<CountryModel>>::data(std::nullopt))
    , m_ref(std::move(ref))
    , m_type(type) {
    const auto session = m_ref.read(session::sessionManagerChangeNotifierProvider);
    std::optional<CountryModel> current = type == SelectCountryType::safety_phone
                                              ? session->getSafetyPhoneCountry()
                                              : session->getEmergencyCountry();
    if (!current && type == SelectCountryType::safety_phone)
        current = defaultSafetyPhoneCountry();
    setState(AsyncValue<std::optional<CountryModel>>::data(std::move(current)));
}

std::optional<CountryModel> SelectCountryProvider::country() const {
    return state().hasValue() ? state().value() : std::nullopt;
}

QCoro::Task<void> SelectCountryProvider::selectCountry(QString name) {
    if (mounted())
        setState(AsyncValue<std::optional<CountryModel>>::loading());
    std::optional<CountryModel> chosen;
    std::exception_ptr failure;
    try {
        QList<CountryModel>& cache = countrySelectCache();
        if (cache.isEmpty())
            cache = loadCountries();
        for (const CountryModel& country : std::as_const(cache)) {
            if (country.name == name || country.native == name) {
                chosen = country;
                break;
            }
        }
        if (!chosen)
            throw Exception("No country is named " + name.toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (mounted())
            setState(AsyncValue<std::optional<CountryModel>>::error(failure));
        std::rethrow_exception(failure);
    }
    if (mounted())
        setState(AsyncValue<std::optional<CountryModel>>::data(chosen));
    const auto session = m_ref.read(session::sessionManagerChangeNotifierProvider);
    if (m_type == SelectCountryType::safety_phone)
        co_await session->setSafetyPhoneCountry(chosen);
    else
        co_await session->setEmergencyCountry(chosen);
}

const NotifierProvider<SelectCountryProvider> selectSafetyPhoneCountryProvider(
    "selectSafetyPhoneCountryProvider",
    [](Ref& ref) { return std::make_shared<SelectCountryProvider>(ref, SelectCountryType::safety_phone); },
    Lifetime::AutoDispose);

const NotifierProvider<SelectCountryProvider> selectEmergencyCountryProvider(
    "selectEmergencyCountryProvider",
    [](Ref& ref) {
        return std::make_shared<SelectCountryProvider>(ref, SelectCountryType::emergency_location);
    },
    Lifetime::AutoDispose);

const NotifierProvider<SelectCountryProvider>& selectCountryProviderFor(SelectCountryType type) {
    return type == SelectCountryType::safety_phone ? selectSafetyPhoneCountryProvider
                                                   : selectEmergencyCountryProvider;
}

void CountryListModel::setCountries(QList<CountryModel> countries) {
    beginResetModel();
    m_countries = std::move(countries);
    endResetModel();
}

int CountryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_countries.size());
}

QVariant CountryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_countries.size())
        return {};
    const CountryModel& country = m_countries.at(index.row());
    switch (role) {
    case NameRole:
        return country.name;
    case PhoneRole:
        return country.phone;
    case SectionRole:
        return country.name.left(1).toUpper();
    default:
        return {};
    }
}

QHash<int, QByteArray> CountryListModel::roleNames() const {
    return {{NameRole, "name"}, {PhoneRole, "phone"}, {SectionRole, "section"}};
}

SelectCountryPageState::SelectCountryPageState(QObject* parent)
    : SelectCountryPageState(qmlProviderContainer(), parent) {}

SelectCountryPageState::SelectCountryPageState(ProviderContainer* container, QObject* parent)
    : QObject(parent)
    , m_container(container) {
    if (!m_container)
        return;
    m_listening = m_container->listen(
        loadCountryProvider,
        [this](const std::optional<AsyncValue<QList<CountryModel>>>&,
               const AsyncValue<QList<CountryModel>>& next) { show(next); },
        true);
}

SelectCountryPageState::~SelectCountryPageState() = default;

void SelectCountryPageState::setSelectCountryType(const QVariant& type) {
    m_typeValue = type;
    m_type = selectCountryTypeFrom(type);
    Q_EMIT typeChanged();
}

void SelectCountryPageState::show(const AsyncValue<QList<CountryModel>>& state) {
    m_loading = state.isLoading();
    m_failed = state.hasError();
    if (state.hasError())
        QTextStream(stdout) << QString::fromStdString(describe(state.error())) << Qt::endl;
    m_model.setCountries(state.hasValue() ? state.value() : QList<CountryModel>());
    Q_EMIT listChanged();
}

void SelectCountryPageState::search(const QString& text) {
    if (m_container)
        m_container->notifier(loadCountryProvider)->searchCountry(text);
}

void SelectCountryPageState::choose(const QString& name) {
    if (!m_container)
        return;
    if (m_type)
        spawn(m_container->notifier(selectCountryProviderFor(*m_type))->selectCountry(name));
    // Closed once the tap's handler has returned: the page goes with the pop.
    QMetaObject::invokeMethod(m_container->read(router::appRouterProvider).get(), "popPage",
                              Qt::QueuedConnection);
}

} // namespace ql::safety
