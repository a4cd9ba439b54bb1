/*
 * Follows one incident, chosen by its id, and offers its texts and messages to the view. Setting
 * the id replaces the subscription to the detail provider and reads it at once; later changes run
 * the same read, which rebuilds the held incident from nothing. The texts and rows are computed
 * from that incident at each call and are empty without one.
 */
#include "ui/desktop/pages/incident_detail_state.h"

#include "core/services/service_hooks.h"
#include "kernel/async/spawn.h"
#include "kernel/json/number.h"
#include "kernel/providers/screen_ref.h"
#include "ui/desktop/pages/alert_card_data.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/mobile/alert/components/incident_detail.h"

using namespace Qt::StringLiterals;

namespace ql::pages {

IncidentDetailState::IncidentDetailState(QObject* parent) : QObject(parent), m_container(AlertPagesContext::container()) {}

void IncidentDetailState::setIncidentId(const QVariant& incidentId)
{
    if (m_incidentId == incidentId)
        return;
    m_incidentId = incidentId;
    m_idText = alerts::incidentIdText(incidentId.toString());
    // Sent before `read`, so whoever handles it directly still finds the previous incident here;
    // `incidentChanged` follows once that is replaced.
    emit incidentIdChanged();
    m_subscription = {};
    if (m_container && !m_idText.isEmpty()) {
        m_subscription =
            m_container->listen(alerts::incidentDetailProvider(m_idText), [this](const auto&, const auto&) { read(); });
    }
    // Needed for an empty id too: it clears the previous incident and tells the view.
    read();
}

void IncidentDetailState::read()
{
    m_incident.reset();
    m_loading = false;
    if (m_container && !m_idText.isEmpty()) {
        const auto value = m_container->read(alerts::incidentDetailProvider(m_idText));
        m_loading = value.isLoading();
        // A failed fetch shows nothing, and is neither logged nor shown.
        if (value.hasValue())
            m_incident = value.value();
    }
    emit incidentChanged();
}

QString IncidentDetailState::launchText() const
{
    return m_incident ? alerts::incidentLaunchText(*m_incident) : QString();
}

QString IncidentDetailState::durationText() const
{
    return m_incident ? alerts::incidentDurationText(m_incident->incidentDuration) : QString();
}

// Makes one map per message, in the order the helper gives, with null messages left out. Missing
// texts become empty strings and missing flags false, so a row has the same keys whatever its
// message lacks.
QVariantList IncidentDetailState::rows() const
{
    QVariantList rows;
    if (!m_incident)
        return rows;
    for (const auto& message : alerts::incidentMessagesNewestFirst(*m_incident)) {
        if (!message)
            continue;
        QVariantList files;
        const auto add = [&files](const QString& kind, const std::optional<QString>& name) {
            files.append(QVariantMap {{u"kind"_s, kind}, {u"name"_s, name.value_or(QString())}});
        };
        // Files are grouped by kind: two images, one attachment and one audio give image, image,
        // file, audio.
        if (message->images) {
            for (const auto& image : *message->images)
                add(u"image"_s, image.name);
        }
        for (const auto& attachment : message->attachments)
            add(u"file"_s, attachment.name);
        if (message->audios) {
            for (const auto& audio : *message->audios)
                add(u"audio"_s, audio.name);
        }
        rows.append(QVariantMap {{u"id"_s, message->id.value_or(QString())},
                                 {u"timeAgo"_s, alertTimeAgo(*message)},
                                 {u"title"_s, message->title.value_or(QString())},
                                 {u"imminentThreat"_s, message->ittl.value_or(false)},
                                 {u"highPriority"_s, message->priority.value_or(false)},
                                 {u"body"_s, message->body.value_or(QString())},
                                 {u"files"_s, files}});
    }
    return rows;
}

void IncidentDetailState::open(const QString& messageId)
{
    if (!m_container)
        return;
    services::AlertOpening opening;
    bool whole = false;
    // `whole` is true only if the entire text is a number: "42" passes incident 42 along, while
    // "42a" or an empty text opens the alert without an incident id.
    const qint64 number = m_idText.toLongLong(&whole);
    if (whole)
        opening.incidentId = json::Number(number);
    const Ref ref = m_container->read(screenRefProvider);
    spawn(m_container->read(services::openAlertProvider)(ref, messageId, opening));
}

} // namespace ql::pages
