/*
 * Passes analytics calls on to a list of recorders kept in one process-wide state. Each call
 * checks the enabled flag, copies the list, cleans the name and then awaits the recorders in turn.
 */
#include "ql_analytics/ql_analytics.h"

using namespace Qt::StringLiterals;

namespace ql {
namespace {

struct State {
    bool enabled = false;
    QLAnalytics::Recorders recorders;
};

State& state()
{
    static State s;
    return s;
}

QString blanksReplaced(QString name)
{
    // Only the plain space is replaced, one for one: two spaces give "__" and a tab stays.
    return name.replace(u' ', u'_');
}

} // namespace

void QLAnalytics::initialize(Recorders recorders)
{
    if (state().enabled)
        return;
    state().recorders = std::move(recorders);
    state().enabled = true;
}

bool QLAnalytics::isEnabled()
{
    return state().enabled;
}

QCoro::Task<void> QLAnalytics::logEvent(QString name, std::optional<QVariantMap> parameters)
{
    if (!state().enabled)
        co_return;
    // The copy keeps the vector and its recorders alive while the loop is suspended;
    // resetForTesting could otherwise destroy them in the middle of the iteration.
    const Recorders recorders = state().recorders;
    const QString cleaned = blanksReplaced(name);
    for (const auto& recorder : recorders)
        co_await recorder->logEvent(cleaned, parameters);
}

QCoro::Task<void> QLAnalytics::setUserProperty(QString name, QString value)
{
    if (!state().enabled)
        co_return;
    const Recorders recorders = state().recorders;
    const QString cleaned = blanksReplaced(name);
    for (const auto& recorder : recorders)
        co_await recorder->setUserProperty(cleaned, value);
}

QCoro::Task<void> QLAnalytics::trackScreen(QString screenName)
{
    if (!state().enabled)
        co_return;
    const Recorders recorders = state().recorders;
    const QString cleaned = blanksReplaced(screenName);
    for (const auto& recorder : recorders)
        co_await recorder->trackScreen(cleaned);
}

void QLAnalytics::resetForTesting()
{
    state() = State {};
}

} // namespace ql
