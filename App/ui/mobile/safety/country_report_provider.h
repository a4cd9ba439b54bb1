#pragma once

#include "kernel/providers/provider.h"

#include "domain/repositories/safety_repository.h"

#include <QString>

#include <memory>
#include <optional>

namespace ql::safety {

/// The country reports as the travel sheets reach them: the address of a country's security brief.
class CountryReportProvider {
public:
    explicit CountryReportProvider(std::shared_ptr<data::safety::SafetyRepository> repository)
        : m_repository(std::move(repository))
    {
    }

    /// The "data" of GET "/travel-reports/countries/<code>" (source system "Kestrava"): the brief's
    /// address, or none. A failed request reaches the caller.
    QCoro::Task<std::optional<QString>> getCountryReportPreviewUrl(QString countryCode);

private:
    std::shared_ptr<data::safety::SafetyRepository> m_repository;
};

/// The country reports; disposed when nothing holds it.
extern const Provider<std::shared_ptr<CountryReportProvider>> loadAllReportCountryProvider;

} // namespace ql::safety
