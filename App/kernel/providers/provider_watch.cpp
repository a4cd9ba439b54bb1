/*
 * Holds a provider's latest outcome for QML and signals only when some part of it differs.
 */
#include "kernel/providers/provider_watch.h"

namespace ql {

void ProviderWatch::update(QVariant value, bool loading, QString errorText)
{
    if (value == m_value && loading == m_loading && errorText == m_errorText)
        return;
    m_value = std::move(value);
    m_loading = loading;
    m_errorText = std::move(errorText);
    // Emitted last, so handlers read all three new fields together.
    Q_EMIT changed();
}

void ProviderWatch::showFailure(std::exception_ptr failure)
{
    update(QVariant(), false, QString::fromStdString(describe(failure)));
}

} // namespace ql
