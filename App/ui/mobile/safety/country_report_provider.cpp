/*
 * Loads the country ratings, joins them with the legend's colours and publishes the rows as an
 * asynchronous state. The factory starts the load as soon as the notifier is made; the full result
 * is kept in m_rows, and each search publishes a filtered copy of it. Preview addresses are
 * fetched on request and leave that state untouched. The two free functions turn server texts into
 * a colour and a flag path, with a fallback for unusable input.
 */
#include "ui/mobile/safety/country_report_provider.h"

#include "domain/repositories/safety_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

const QString kCountryReportTag = u"CountryReport"_s;

using CountryReportState = AsyncValue<QList<CountryReportEntity>>;

std::shared_ptr<CountryReportProvider> makeCountryReportProvider(Ref& ref)
{
    auto made = std::make_shared<CountryReportProvider>(ref.read(data::safety::safetyRepositoryProvider));
    spawn(CountryReportProvider::loadAllReportCountries(made));
    return made;
}

} // namespace

QColor countryReportColor(const std::optional<QString>& text)
{
    static const QRegularExpression colourText(u"^#[0-9A-Fa-f]{6}$"_s);
    if (!text || !colourText.match(*text).hasMatch())
        return QColor(0xFF000000);
    // The "#" is dropped and the rest read as hexadecimal, then the alpha bits are added:
    // "#1E90FF" gives 0x1E90FF and finally 0xFF1E90FF. Without them fromRgba would make the colour
    // fully transparent.
    return QColor::fromRgba(0xFF000000u | text->mid(1).toUInt(nullptr, 16));
}

QString countryFlagResource(const std::optional<QString>& countryCode)
{
    // The pattern admits letters only, so a code cannot bring separators or dots into the path
    // built below. "US" leads to ":/assets/images/country_flag/us.png".
    static const QRegularExpression plainCode(u"^[A-Za-z]{2,3}$"_s);
    if (!countryCode || !plainCode.match(*countryCode).hasMatch())
        return {};
    const QString path = u":/assets/images/country_flag/"_s + countryCode->toLower() + u".png"_s;
    return QFile::exists(path) ? path : QString();
}

CountryReportProvider::CountryReportProvider(std::shared_ptr<data::safety::SafetyRepository> repository)
    : Notifier(CountryReportState::data({})), m_repository(std::move(repository))
{
}

// Static with a shared pointer, so the coroutine itself keeps the notifier alive across both
// requests even if the provider is disposed meanwhile; mounted() then decides whether a state may
// still be published.
QCoro::Task<void> CountryReportProvider::loadAllReportCountries(std::shared_ptr<CountryReportProvider> self)
{
    self->setState(CountryReportState::loading());
    const auto repository = self->m_repository;
    QList<CountryReportEntity> rows;
    try {
        const auto ratings = co_await repository->getAllCountryForReport();
        // Requested only after the ratings have arrived. If either request fails, no rows are
        // built and m_rows keeps its earlier content.
        const auto legend = co_await repository->getCountryReportRatingInfo();
        const QList<data::safety::SafetyCountryReportRatingDataModel> entries =
            legend.data.value_or(QList<data::safety::SafetyCountryReportRatingDataModel>());
        for (const auto& country : ratings.data.value_or(QList<data::safety::SafetyCountryReportDataModel>())) {
            CountryReportEntity row {country.countryCode, country.countryName, country.rating, {}, {}};
            // A rating the legend lacks keeps its row, with the default colours.
            for (const auto& entry : entries) {
                if (entry.rating == country.rating) {
                    row.color = entry.colorDarkTheme;
                    row.textColor = entry.textColorDarkTheme;
                    // The first legend entry with the same rating wins; later duplicates are
                    // ignored.
                    break;
                }
            }
            rows.append(std::move(row));
        }
    } catch (...) {
        const auto failure = std::current_exception();
        Log::e(kCountryReportTag, u"The country reports could not be loaded"_s, failure);
        if (self->mounted())
            self->setState(CountryReportState::error(failure));
        co_return;
    }
    // Copied before rows is moved into the state, because searches need the complete list
    // afterwards.
    self->m_rows = rows;
    if (self->mounted())
        self->setState(CountryReportState::data(std::move(rows)));
}

void CountryReportProvider::searchReportCountry(const QString& text)
{
    setState(CountryReportState::loading());
    const QString wanted = text.toLower();
    QList<CountryReportEntity> kept;
    // Filtering starts from the full list and not from the rows shown, so shortening the text
    // brings rows back. For "Germany" with code "DE", "ger" matches the name and "e" matches the
    // code, while "many" matches neither.
    for (const CountryReportEntity& row : std::as_const(m_rows)) {
        if (row.countryName.value_or(QString()).toLower().startsWith(wanted)
            || row.countryCode.value_or(QString()).toLower().contains(wanted))
            kept.append(row);
    }
    setState(CountryReportState::data(std::move(kept)));
}

QCoro::Task<std::optional<QString>> CountryReportProvider::getCountryReportPreviewUrl(QString countryCode)
{
    // The local shared pointer keeps the repository alive while the request is suspended, and
    // nothing after the wait touches the notifier.
    const auto repository = m_repository;
    const auto answer = co_await repository->getCountryReportPreview(countryCode);
    co_return answer.data;
}

const NotifierProvider<CountryReportProvider> loadAllReportCountryProvider("loadAllReportCountryProvider",
                                                                           &makeCountryReportProvider, Lifetime::AutoDispose);

} // namespace ql::safety
