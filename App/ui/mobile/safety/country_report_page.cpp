/*
 * Feeds the country report list in QML and opens a report preview for a tapped row. Each provider
 * state passes through show(), which rebuilds the entities and their QML maps together; searching
 * goes back to the provider, and its filtered result returns by the same route. A tap starts a
 * separate coroutine that fetches the address and passes it to the URL opener, and that coroutine
 * may outlast the page.
 */
#include "ui/mobile/safety/country_report_page.h"

#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "router/router_providers.h"

#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

const QString kCountryReportListTag = u"CountryReportList"_s;

QVariantMap countryReportRow(const CountryReportEntity& row)
{
    const QString flag = countryFlagResource(row.countryCode);
    // QML needs a URL and not a resource path, so ":/assets/images/country_flag/us.png" becomes
    // "qrc:/assets/images/country_flag/us.png".
    return {{u"countryCode"_s, row.countryCode.value_or(QString())},
            {u"countryName"_s, row.countryName.value_or(QString())},
            {u"rating"_s, row.rating.value_or(QString())},
            {u"ratingColor"_s, countryReportColor(row.color)},
            {u"ratingTextColor"_s, countryReportColor(row.textColor)},
            {u"flag"_s, flag.isEmpty() ? QString() : u"qrc"_s + flag}};
}

} // namespace

CountryReportListState::CountryReportListState(QObject* parent) : CountryReportListState(qmlProviderContainer(), parent) {}

CountryReportListState::CountryReportListState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
    // Without a container the object stays an empty list that is not loading, and search and
    // openRow do nothing.
    if (!m_container)
        return;
    m_listening = m_container->listen(
        loadAllReportCountryProvider,
        [this](const std::optional<AsyncValue<QList<CountryReportEntity>>>&, const AsyncValue<QList<CountryReportEntity>>& next) {
            show(next);
        },
        true);
}

CountryReportListState::~CountryReportListState() = default;

void CountryReportListState::show(const AsyncValue<QList<CountryReportEntity>>& state)
{
    m_loading = state.isLoading();
    m_failed = state.hasError();
    // m_entities and m_rows are always replaced together and in the same order, because openRow
    // uses the index of a displayed row to find its entity. A state without a value empties both.
    m_entities = state.hasValue() ? state.value() : QList<CountryReportEntity>();
    m_rows.clear();
    for (const CountryReportEntity& row : std::as_const(m_entities))
        m_rows.append(countryReportRow(row));
    Q_EMIT rowsChanged();
}

void CountryReportListState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void CountryReportListState::search(const QString& text)
{
    if (m_container)
        m_container->notifier(loadAllReportCountryProvider)->searchReportCountry(text);
}

void CountryReportListState::openRow(int index)
{
    if (!m_container || index < 0 || index >= m_entities.size())
        return;
    setBusy(true);
    // The entity is copied into the coroutine, so a search that replaces the list during the fetch
    // does not change which country is opened.
    spawn(openPreview(QPointer<CountryReportListState>(this), m_container, m_entities.at(index)));
}

QCoro::Task<void> CountryReportListState::openPreview(QPointer<CountryReportListState> self, ProviderContainer* container,
                                                      CountryReportEntity row)
{
    const QString code = row.countryCode.value_or(QString());
    std::optional<QString> address;
    try {
        const auto reports = container->notifier(loadAllReportCountryProvider);
        address = co_await reports->getCountryReportPreviewUrl(code);
    } catch (...) {
        // The address stays unset after a failure, so control falls through to the checks below,
        // which end busy and log a warning as well.
        Log::e(kCountryReportListTag, u"No report preview for "_s + code, std::current_exception());
    }
    // The page may have closed during the fetch. The guarded pointer is then null, and the preview
    // is not opened.
    if (!self)
        co_return;
    self->setBusy(false);
    if (!address || address->isEmpty()) {
        Log::w(kCountryReportListTag, u"No report preview to open for "_s + code);
        co_return;
    }
    // The opener takes only web addresses with a host (and mail and phone links); it refuses the rest.
    try {
        container->read(router::openUriProvider)->open(row.countryName.value_or(QString()), *address);
    } catch (...) {
        Log::e(kCountryReportListTag, u"The report preview could not be opened"_s, std::current_exception());
    }
}

} // namespace ql::safety
