#pragma once

#include "route_data.h"

#include <QList>
#include <QtGlobal>

#include <functional>

namespace ql::test {

class FakeApiServer;

/// Moves the alert and incident times of the routes forward by whole days, so that the newest alert is
/// less than a day old at `nowMs` and the sample stays recent: alerts can still be confirmed, and the
/// times of day stay as written. Only epoch-millisecond members of the bodies under
/// "/api/v2/notifications/messages" and "/api/v2/incidents" move; nothing moves when the newest alert
/// is not older than a day.
void moveAlertsToToday(QList<RouteEntry>& entries, qint64 nowMs);

/// Makes the alerts of the routes remember what the member does with them. Every alert with a GET
/// route "/api/v2/notifications/messages/<id>" answering a JSON object is held in memory and that GET
/// answers its current state; the alert's scripted PATCH (read and confirm marks, by the "operation"
/// query value), POST (a reply) and POST ".../surveys" (a poll answer) routes change the held alert
/// before their scripted answer goes out, when that answer is a success. A photo posted to the scripted
/// "/api/v2/resources/images" (form part "image") is then served under the id its answer gives, so a
/// reply's photo can be shown. Call after `addRoutes`.
void rememberAlertAnswers(FakeApiServer& server, const QList<RouteEntry>& entries, std::function<qint64()> nowMs);

} // namespace ql::test
