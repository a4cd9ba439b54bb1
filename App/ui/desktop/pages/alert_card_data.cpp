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
    const L10nDateTexts texts(QmlSingletonInstance<Localization>::get());
    return DateUtil::getFriendlyTimeFormat(texts, time);
}

} // namespace

QString cardBodyText(const QString& body)
{
    if (body.size() <= kCardBodyCharacters)
        return body;
    qsizetype end = kCardBodyCharacters;
    if (body.at(end - 1).isHighSurrogate())
        --end;
    return body.left(end) + u'\u2026';
}

QString alertTimeAgo(const data::MessageDetailEntity& alert)
{
    return friendlyTime(alert.createAtTime());
}

QVariantMap alertCardData(const data::MessageDetailEntity& alert)
{
    QVariantMap card;
    card[u"id"_s] = alert.id.value_or(QString());
    card[u"title"_s] = alert.title.value_or(QString());
    card[u"body"_s] = cardBodyText(alert.body.value_or(QString()));
    card[u"timeText"_s] = alertTimeAgo(alert);
    card[u"fullTime"_s] = DateUtil::getCustomTimeFormat(alert.createAtTime());
    QString imageId;
    if (alert.images && !alert.images->isEmpty())
        imageId = alert.images->first().id.value_or(QString());
    card[u"imageId"_s] = imageId;
    QString audioId;
    QString audioName;
    if (alert.audios && !alert.audios->isEmpty()) {
        audioId = alert.audios->first().id.value_or(QString());
        audioName = alert.audios->first().name.value_or(QString());
    }
    card[u"audioId"_s] = audioId;
    card[u"audioName"_s] = audioName;
    card[u"imminentThreat"_s] = alert.ittl.value_or(false);
    card[u"highPriority"_s] = alert.priority.value_or(false);
    card[u"read"_s] = alert.state && alert.state->read.value_or(false);
    card[u"incidentName"_s] = alert.incidentName.value_or(QString());
    card[u"incidentId"_s] = alert.incidentId ? alert.incidentId->toString() : QString();
    return card;
}

} // namespace ql::pages
