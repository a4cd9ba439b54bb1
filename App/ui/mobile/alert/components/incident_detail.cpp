/*
 * Fetches an incident by its id through the messages repository and turns its fields into the
 * page's texts and a sorted message list. The text and sorting functions keep no state and leave
 * the incident they are given unchanged.
 */
#include "ui/mobile/alert/components/incident_detail.h"

#include "domain/repositories/message_repository.h"
#include "kernel/providers/provider_container.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::alerts {

const FutureProviderFamily<data::IncidentDetailEntity, QString> incidentDetailProvider(
    "incidentDetailProvider",
    [](Ref ref, QString id) -> QCoro::Task<data::IncidentDetailEntity> {
        co_return co_await ref.read(data::messagesRepositoryProvider)->getIncidentDetail(id);
    },
    Lifetime::AutoDispose);

QString incidentIdText(const QString& incidentId)
{
    // A text without a "." comes back whole.
    return incidentId.section(u'.', 0, 0);
}

QString incidentIdText(const data::ValueNumber& incidentId)
{
    return incidentIdText(incidentId.toString());
}

QString incidentDurationText(std::optional<qint64> seconds)
{
    if (!seconds)
        return u" :"_s;
    const qint64 total = *seconds;
    // For 93784 seconds this is 1 day, then 7384 / 3600 = 2 hours, 184 / 60 = 3 minutes and 4
    // seconds left: " : 1d 2h 3m 4s".
    const qint64 days = total / 86400;
    const qint64 hours = total % 86400 / 3600;
    const qint64 minutes = total % 3600 / 60;
    const qint64 rest = total % 60;
    QString text = u" : "_s;
    if (days > 0)
        text += QString::number(days) + u"d "_s;
    return text + QString::number(hours) + u"h "_s + QString::number(minutes) + u"m "_s + QString::number(rest) + u's';
}

QString incidentLaunchText(const data::IncidentDetailEntity& incident)
{
    // The first entry can be a null pointer, which is treated like an empty list.
    if (incident.messages.isEmpty() || !incident.messages.first())
        return u" :"_s;
    return u" : "_s + incident.messages.first()->createAtTime().toString(u"yyyy-MM-dd • HH:mm:ss"_s);
}

QList<data::MessageDetailEntityPtr> incidentMessagesNewestFirst(const data::IncidentDetailEntity& incident)
{
    QList<data::MessageDetailEntityPtr> sorted = incident.messages;
    // The sort is stable, so messages with equal times keep their order. A null message or a
    // missing time counts as 0 and so lands behind those with later times.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return (a ? a->createdAt.value_or(0) : 0) > (b ? b->createdAt.value_or(0) : 0);
    });
    return sorted;
}

} // namespace ql::alerts
