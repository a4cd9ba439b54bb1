#pragma once

// The country reports: every country's travel-risk rating with the legend's colours, their search, and
// the address of a country's report preview.

#include "domain/entities/country_report_entity.h"
#include "domain/repositories/safety_repository.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"

#include <QColor>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ql::safety {

/// One row of the country reports (its `color` and `textColor` are the legend entry's dark-theme ones).
using CountryReportEntity = data::safety::CountryReportEntity;

/// A colour text "#RRGGBB" as an opaque colour; anything else (none included) is opaque black.
QColor countryReportColor(const std::optional<QString>& text);

/// The flag image of a country code in the app's resources (":/assets/images/country_flag/<code>.png",
/// the code in lower case), or the empty text: only codes of two or three ASCII letters are looked up.
QString countryFlagResource(const std::optional<QString>& countryCode);

/// The rows of the country reports. Created with an empty list, it loads the ratings and the legend at
/// once; a failed request ends in the failure state (logged), never in a lasting loading state.
class CountryReportProvider : public Notifier<AsyncValue<QList<CountryReportEntity>>> {
public:
    explicit CountryReportProvider(std::shared_ptr<data::safety::SafetyRepository> repository);

    /// Loads the ratings, then the legend, and shows a row per rated country in the server's order.
    static QCoro::Task<void> loadAllReportCountries(std::shared_ptr<CountryReportProvider> self);
    /// Shows the rows whose lower-cased name starts with the lower-cased text or whose lower-cased code
    /// contains it; the empty text shows every row.
    void searchReportCountry(const QString& text);

    /// The "data" of GET "/travel-reports/countries/<code>" (source system "Kestrava", the code as one
    /// path segment): the preview's address, or none. A failed request reaches the caller.
    QCoro::Task<std::optional<QString>> getCountryReportPreviewUrl(QString countryCode);

private:
    std::shared_ptr<data::safety::SafetyRepository> m_repository;
    QList<CountryReportEntity> m_rows;
};

/// The country reports; each creation loads them afresh, disposed when nothing uses it.
extern const NotifierProvider<CountryReportProvider> loadAllReportCountryProvider;

} // namespace ql::safety
