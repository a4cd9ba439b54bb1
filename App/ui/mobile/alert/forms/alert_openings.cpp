/*
 * Passes each change of the alert-openings provider on as the `opening` signal; without a provider
 * container the object exists but stays silent.
 */
#include "ui/mobile/alert/forms/alert_openings.h"

#include "kernel/qml_setup.h"
#include "router/navigation_state.h"

namespace ql::alerts {

AlertOpenings::AlertOpenings(QObject* parent) : QObject(parent)
{
    if (ProviderContainer* container = qmlProviderContainer())
        m_openings = container->listen(navigation::alertOpeningsProvider, [this](const auto&, const auto&) { emit opening(); });
}

AlertOpenings::~AlertOpenings() = default;

} // namespace ql::alerts
