/*
 * Turns an alert entity into the map of values that its inbox card shows in QML. One step copies
 * the raw facts, with empty text or false for most absent fields; a second one formats them,
 * cutting the body and working out the times. Because the facts can be compared on their own, a
 * caller can leave out the formatting when nothing has changed.
 */
#include "ui/desktop/pages/alert_card_data.h"

#include "core/utils/date_util.h"
#include "kernel/qml_setup.h"
#include "ql_localization/l10n_date_texts.h"
#include "ql_localization/localization.h"

using namespace Qt::StringLiterals;

namespace ql::pages {
namespace {

// The current language's texts (English without a localisation).
QString friendlyTime(const QDateTime& time)
{
    // The localisation is looked up on each call and not kept, so a time formatted later uses the
    // one present then.
    const L10nDateTexts texts(QmlSingletonInstance<Localization>::get());
    return DateUtil::getFriendlyTimeFormat(texts, time);
}

} // namespace

QString cardBodyText(const QString& body)
{
    if (body.size() <= kCardBodyCharacters)
        return body;
    qsizetype end = kCardBodyCharacters;
    // If the unit at index 1999 is a high surrogate, its partner at 2000 would be cut off. The end
    // then moves back to 1999, and the result is 1999 units plus the ellipsis.
    if (body.at(end - 1).isHighSurrogate())
        --end;
    return body.left(end) + u'\u2026';
}

QString alertTimeAgo(std::optional<qint64> createdAt, qint64 nowMs)
{
    const L10nDateTexts texts(QmlSingletonInstance<Localization>::get());
    return DateUtil::getFriendlyTimeAt(texts, createdAt.value_or(0), nowMs);
}

QString alertTimeAgo(const data::MessageDetailEntity& alert)
{
    return friendlyTime(alert.createAtTime());
}

AlertCardFacts alertCardFacts(const data::MessageDetailEntity& alert)
{
    AlertCardFacts facts;
    facts.id = alert.id.value_or(QString());
    facts.title = alert.title.value_or(QString());
    facts.body = alert.body.value_or(QString());
    facts.createdAt = alert.createdAt;
    // A first image without an id gives the same empty text as no image; later images are not
    // tried.
    if (alert.images && !alert.images->isEmpty())
        facts.imageId = alert.images->first().id.value_or(QString());
    if (alert.audios && !alert.audios->isEmpty()) {
        facts.audioId = alert.audios->first().id.value_or(QString());
        facts.audioName = alert.audios->first().name.value_or(QString());
    }
    facts.imminentThreat = alert.ittl.value_or(false);
    facts.highPriority = alert.priority.value_or(false);
    // An alert without a state, or with a state that does not say, counts as unread.
    facts.read = alert.state && alert.state->read.value_or(false);
    facts.incidentName = alert.incidentName.value_or(QString());
    facts.incidentId = alert.incidentId ? alert.incidentId->toString() : QString();
    return facts;
}

QVariantMap alertCardData(const AlertCardFacts& facts, qint64 nowMs)
{
    // Uses the same fallback to the epoch as alertTimeAgo, so the card's full and relative times
    // refer to the same moment.
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(facts.createdAt.value_or(0), Qt::LocalTime);
    QVariantMap card;
    card[u"id"_s] = facts.id;
    card[u"title"_s] = facts.title;
    card[u"body"_s] = cardBodyText(facts.body);
    card[u"timeText"_s] = alertTimeAgo(facts.createdAt, nowMs);
    card[u"fullTime"_s] = DateUtil::getCustomTimeFormat(created);
    card[u"imageId"_s] = facts.imageId;
    card[u"audioId"_s] = facts.audioId;
    card[u"audioName"_s] = facts.audioName;
    card[u"imminentThreat"_s] = facts.imminentThreat;
    card[u"highPriority"_s] = facts.highPriority;
    card[u"read"_s] = facts.read;
    card[u"incidentName"_s] = facts.incidentName;
    card[u"incidentId"_s] = facts.incidentId;
    return card;
}

QVariantMap alertCardData(const data::MessageDetailEntity& alert)
{
    return alertCardData(alertCardFacts(alert), DateUtil::nowMSecsSinceEpoch());
}

} // namespace ql::pages
