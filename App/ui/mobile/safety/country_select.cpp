/*
 * Feeds the country picker and carries a choice into the session. LoadCountry awaits the country
 * list, keeps it whole and publishes either all of it or a search result; SelectCountryPageState
 * listens to that state and hands it to CountryListModel, which works out shown names, order and
 * section letters. A tap goes from the page state to the SelectCountryProvider of the page's type,
 * which looks the name up in a separately cached list, publishes the country and then stores it in
 * the session. Stored names identify a country along this path; translated names serve display,
 * sorting and search.
 */
#include "ui/mobile/safety/country_select.h"

#include "core/http_client/country_list.h"
#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "router/router_providers.h"

#include <QCollator>
#include <QLocale>
#include <QTextStream>
#include <algorithm>
#include <numeric>
#include <unicode/locid.h>
#include <unicode/unistr.h>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

const QString kCountrySelectTag = u"SelectCountry"_s;

/// The country list of the choices, filled once from the asset by the first choice.
QList<CountryModel>& countrySelectCache()
{
    // Created at the first call, so it does not depend on the order in which globals are set up.
    // Callers share this one list through the reference.
    static QList<CountryModel> cache;
    return cache;
}

/// The list a choice searches, read from the asset on first use.
const QList<CountryModel>& choiceList()
{
    QList<CountryModel>& cache = countrySelectCache();
    // Emptiness stands for "not read yet", so a read that yields no countries is tried again at
    // the next choice.
    if (cache.isEmpty())
        cache = loadCountries();
    return cache;
}

// An empty locale counts as English, which makes callers without a locale get the stored names.
// The separator is part of the prefix test: "en-GB" and "en_US" match, while "enm", another
// language, does not.
bool isEnglish(const QString& localeName)
{
    return localeName.isEmpty() || localeName == u"en"_s || localeName.startsWith(u"en-"_s) || localeName.startsWith(u"en_"_s);
}

QString currentLocaleName()
{
    return Localization::current().localeName();
}

/// The letter a row's section header shows: the first letter in upper case, its accent dropped
/// ("Ä" → "A") so that a language's order keeps one group per letter.
QString sectionOf(const QString& shown, bool keepAccent)
{
    if (shown.isEmpty())
        return QString();
    const QString first = shown.left(1).toUpper();
    if (keepAccent)
        return first;
    // Decomposition splits "Å" into "A" and a combining ring, and the first character is kept. A
    // letter without a decomposition, such as "Ø", stays its own section.
    const QString base = first.normalized(QString::NormalizationForm_D).left(1);
    return base.isEmpty() ? first : base;
}

std::shared_ptr<LoadCountry> makeLoadCountry(Ref& ref)
{
    // The object must be owned by a shared pointer before build starts, because the coroutine
    // holds its own share of it. The provider gets the notifier back without waiting for the list.
    auto made = std::make_shared<LoadCountry>(ref);
    spawn(LoadCountry::build(made));
    return made;
}

} // namespace

std::optional<SelectCountryType> selectCountryTypeFrom(const QVariant& value)
{
    // Text is settled here and does not reach the number conversion, so the string "0" gives none
    // although the number 0 means safety_phone.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == u"safety_phone"_s)
            return SelectCountryType::safety_phone;
        if (text == u"emergency_location"_s)
            return SelectCountryType::emergency_location;
        return std::nullopt;
    }
    // Other types go through Qt's conversion to int, so true or 1.0 also counts as 1. An empty
    // QVariant fails the conversion and gives none.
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

// Built from literals, so it is there without reading the country list.
CountryModel defaultSafetyPhoneCountry()
{
    return CountryModel {u"United States"_s, u"United States"_s, u"US"_s, u"1"_s};
}

QString countryDisplayName(const CountryModel& country, const QString& localeName)
{
    if (isEnglish(localeName) || country.code.size() != 2)
        return country.name;
    const QByteArray region = country.code.toUpper().toLatin1();
    // ICU separates the parts of a locale with an underscore: "pt-BR" becomes "pt_BR". With the
    // country code "de" and the locale "fr", the region is "DE" and the shown name "Allemagne".
    const QByteArray language = QString(localeName).replace(u'-', u'_').toLatin1();
    icu::UnicodeString shown;
    icu::Locale("", region.constData()).getDisplayCountry(icu::Locale(language.constData()), shown);
    if (shown.isBogus() || shown.isEmpty())
        return country.name;
    // The length is passed because ICU's buffer need not end in a null character.
    const QString text = QString::fromUtf16(shown.getBuffer(), shown.length());
    // ICU answers with the code itself for a region it has no name for.
    return text == QString::fromLatin1(region) ? country.name : text;
}

std::optional<CountryModel> countryNamed(const QString& name)
{
    // The comparison is exact, including case. Name and native name are tested in the same pass,
    // so an earlier country matching by its native name wins over a later one matching by name.
    for (const CountryModel& country : choiceList()) {
        if (country.name == name || country.native == name)
            return country;
    }
    return std::nullopt;
}

LoadCountry::LoadCountry(Ref ref) : Notifier(AsyncValue<QList<CountryModel>>::loading()), m_ref(std::move(ref)) {}

QCoro::Task<void> LoadCountry::build(std::shared_ptr<LoadCountry> self)
{
    try {
        QList<CountryModel> countries = co_await self->m_ref.future(loadCountryModelListProvider);
        // Kept before the move below empties the local list; later searches filter this copy.
        self->m_all = countries;
        if (self->mounted())
            self->setState(AsyncValue<QList<CountryModel>>::data(std::move(countries)));
    } catch (...) {
        // The failure ends here as a log entry and an error state, since build is started without
        // anyone awaiting it.
        const auto failure = std::current_exception();
        Log::e(kCountrySelectTag, u"The country list could not be read"_s, failure);
        if (self->mounted())
            self->setState(AsyncValue<QList<CountryModel>>::error(failure));
    }
}

void LoadCountry::searchCountry(const QString& text)
{
    searchCountry(text, currentLocaleName());
}

void LoadCountry::searchCountry(const QString& text, const QString& localeName)
{
    setState(AsyncValue<QList<CountryModel>>::loading());
    const QString wanted = text.toLower();
    const bool english = isEnglish(localeName);
    QList<CountryModel> found;
    // The scan starts from the whole list and not from the last result, so shortening the text
    // brings rows back, and an empty text matches every country. In German both "ger" and "deu"
    // find Germany, through the stored and the shown name; "49" finds it by prefix.
    for (const CountryModel& country : std::as_const(m_all)) {
        if (country.name.toLower().contains(wanted) || country.phone.contains(text)
            || (!english && countryDisplayName(country, localeName).toLower().contains(wanted)))
            found.append(country);
    }
    setState(AsyncValue<QList<CountryModel>>::data(std::move(found)));
}

const NotifierProvider<LoadCountry> loadCountryProvider("loadCountryProvider", &makeLoadCountry);

SelectCountryProvider::SelectCountryProvider(Ref ref, SelectCountryType type)
    : Notifier(AsyncValue<std::optional<CountryModel>>::data(std::nullopt)), m_ref(std::move(ref)), m_type(type)
{
    const auto session = m_ref.read(session::sessionManagerChangeNotifierProvider);
    std::optional<CountryModel> current =
        type == SelectCountryType::safety_phone ? session->getSafetyPhoneCountry() : session->getEmergencyCountry();
    // Only the safety phone falls back to a default, and the default is just shown: the session is
    // not written until a choice is made. The emergency country may stay none.
    if (!current && type == SelectCountryType::safety_phone)
        current = defaultSafetyPhoneCountry();
    setState(AsyncValue<std::optional<CountryModel>>::data(std::move(current)));
}

std::optional<CountryModel> SelectCountryProvider::country() const
{
    return state().hasValue() ? state().value() : std::nullopt;
}

// The name is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> SelectCountryProvider::selectCountry(QString name)
{
    if (mounted())
        setState(AsyncValue<std::optional<CountryModel>>::loading());
    std::optional<CountryModel> chosen;
    // Held past the catch block so that an unknown name and a failed read of the list take the
    // same path: error state first, then the throw to whoever awaits.
    std::exception_ptr failure;
    try {
        chosen = countryNamed(name);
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
    // Published before the session call is awaited, so listeners need not wait for the storing to
    // finish.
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
    [](Ref& ref) { return std::make_shared<SelectCountryProvider>(ref, SelectCountryType::emergency_location); },
    Lifetime::AutoDispose);

const NotifierProvider<SelectCountryProvider>& selectCountryProviderFor(SelectCountryType type)
{
    // Any type other than safety_phone ends at the emergency provider, so a new type needs its own
    // branch here.
    return type == SelectCountryType::safety_phone ? selectSafetyPhoneCountryProvider : selectEmergencyCountryProvider;
}

void CountryListModel::setCountries(QList<CountryModel> countries, const QString& localeName)
{
    beginResetModel();
    const bool english = isEnglish(localeName);
    QStringList shown;
    shown.reserve(countries.size());
    for (const CountryModel& country : std::as_const(countries))
        shown.append(countryDisplayName(country, localeName));
    // Positions are sorted instead of countries, which keeps the three row lists aligned and
    // computes each name once. In German the shown names Zypern, Ägypten, Belgien give the order
    // 1, 2, 0 and the sections A, B, Z.
    std::vector<qsizetype> order(size_t(countries.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (!english) {
        QCollator collator {QLocale(localeName)};
        // The collator places "Ä" beside "A" where plain character codes would put it after "Z". A
        // stable sort leaves countries with equal names in list order.
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return collator.compare(shown.at(a), shown.at(b)) < 0; });
    }
    m_countries.clear();
    m_displayNames.clear();
    m_sections.clear();
    for (const qsizetype at : order) {
        m_countries.append(countries.at(at));
        m_displayNames.append(shown.at(at));
        m_sections.append(sectionOf(shown.at(at), english));
    }
    endResetModel();
}

int CountryListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a row has no children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_countries.size());
}

QVariant CountryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_countries.size())
        return {};
    const CountryModel& country = m_countries.at(index.row());
    switch (role) {
    case NameRole:
        return country.name;
    case PhoneRole:
        return country.phone;
    case SectionRole:
        return m_sections.at(index.row());
    case DisplayNameRole:
        return m_displayNames.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> CountryListModel::roleNames() const
{
    // QML delegates bind to these names, so a renamed role must be renamed there too.
    return {{NameRole, "name"}, {PhoneRole, "phone"}, {SectionRole, "section"}, {DisplayNameRole, "displayName"}};
}

SelectCountryPageState::SelectCountryPageState(QObject* parent) : SelectCountryPageState(qmlProviderContainer(), parent) {}

SelectCountryPageState::SelectCountryPageState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
    // Without a container the page stays in its initial loading state, and search and choose do
    // nothing.
    if (!m_container)
        return;
    // The callback captures this object, so the subscription is a member and does not outlive it.
    m_listening = m_container->listen(
        loadCountryProvider,
        [this](const std::optional<AsyncValue<QList<CountryModel>>>&, const AsyncValue<QList<CountryModel>>& next) {
            show(next);
        },
        true);
}

SelectCountryPageState::~SelectCountryPageState() = default;

void SelectCountryPageState::setSelectCountryType(const QVariant& type)
{
    // The raw value is kept for QML to read back, and the parsed type is what choose uses. A value
    // that names no type leaves m_type empty.
    m_typeValue = type;
    m_type = selectCountryTypeFrom(type);
    Q_EMIT typeChanged();
}

void SelectCountryPageState::show(const AsyncValue<QList<CountryModel>>& state)
{
    m_loading = state.isLoading();
    m_failed = state.hasError();
    if (state.hasError())
        QTextStream(stdout) << QString::fromStdString(describe(state.error())) << Qt::endl;
    // A state without a value clears the rows. Flags and rows are both set before listChanged, so
    // its handlers see them agree.
    m_model.setCountries(state.hasValue() ? state.value() : QList<CountryModel>(), currentLocaleName());
    Q_EMIT listChanged();
}

void SelectCountryPageState::search(const QString& text)
{
    if (m_container)
        m_container->notifier(loadCountryProvider)->searchCountry(text);
}

void SelectCountryPageState::choose(const QString& name)
{
    if (!m_container)
        return;
    // Without a type nothing is chosen, yet the page still closes.
    if (m_type)
        spawn(m_container->notifier(selectCountryProviderFor(*m_type))->selectCountry(name));
    // Closed once the tap's handler has returned: the page goes with the pop.
    QMetaObject::invokeMethod(m_container->read(router::appRouterProvider).get(), "popPage", Qt::QueuedConnection);
}

} // namespace ql::safety
