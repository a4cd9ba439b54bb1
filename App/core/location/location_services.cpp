/*
 * Gives every tracker its logging under the "BGL" tag and supplies the tracker itself, a
 * DesktopLocationTracker built with the provider's own ref, so callers depend on the interface
 * alone.
 */
#include "core/location/location_services.h"

#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql::location {

void ILocationTracker::log(const QString& message) const
{
    Log::d(u"BGL"_s, message);
}

void ILocationTracker::logError(const QString& message, std::exception_ptr failure) const
{
    // The exception pointer was taken by value, so it can be moved on.
    Log::e(u"BGL"_s, message, std::move(failure));
}

const Provider<std::shared_ptr<ILocationTracker>>
    locationTrackerProvider("locationTrackerProvider", [](Ref& ref) -> std::shared_ptr<ILocationTracker> {
        return std::make_shared<DesktopLocationTracker>(ref);
    });

} // namespace ql::location
