#include "ui/mobile/safety/country_report_provider.h"

#include "data/repositories/safety_repository_impl.h"
#include "kernel/providers/provider_container.h"

namespace ql::safety {

const Provider<std::shared_ptr<CountryReportProvider>> loadAllReportCountryProvider(
    "loadAllReportCountryProvider",
    [](Ref& ref) { return std::make_shared<CountryReportProvider>(ref.read(data::safety::safetyRepositoryProvider)); }, Lifetime::AutoDispose);

QCoro::Task<std::optional<QString>> CountryReportProvider::getCountryReportPreviewUrl(QString countryCode)
{
    const auto repository = m_repository;
    const auto answer = co_await repository->getCountryReportPreview(countryCode);
    co_return answer.data;
}

} // namespace ql::safety
