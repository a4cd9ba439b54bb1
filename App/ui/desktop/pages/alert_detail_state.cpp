/*
 * Holds what the detail page shows of one alert. Setting the message id subscribes to that alert's
 * details; each update is copied into members, from which the getters work out texts, lists and
 * flags when QML asks. An update can also mark the alert as read, and a high-priority alert gets a
 * tone. Before the page turns to another id or goes away, playback for the old alert is stopped.
 * Without a container there are no subscriptions and the alert stays empty.
 */
#include "ui/desktop/pages/alert_detail_state.h"

#include "core/http_client/session_providers.h"
#include "domain/repositories/files_repository.h"
#include "kernel/async/spawn.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "router/navigation_state.h"
#include "ui/desktop/pages/alert_card_data.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/priority_tone.h"
#include "ui/mobile/alert/components/alert_attachments.h"
#include "ui/mobile/alert/components/audio_clips.h"
#include "ui/mobile/alert/components/clip_player.h"
#include "ui/mobile/alert/components/linkify.h"
#include "ui/mobile/alert/components/map_search.h"
#include "ui/mobile/alert/components/message_details.h"
#include "ui/mobile/alert/components/private_downloads.h"
#include "ui/mobile/alert/message_list.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ql::pages {

AlertDetailState::AlertDetailState(QObject* parent) : QObject(parent), m_container(AlertPagesContext::container())
{
    if (!m_container)
        return;
    ProviderContainer* container = m_container;
    // The loader captures the container, not the page, and looks the repository up at each
    // request. The container has to outlive the attachments, since this is a plain pointer.
    m_attachments = std::make_unique<alerts::AlertAttachments>(
        [container](QString id) { return container->read(data::fileRepositoryProvider)->getAttachmentBytes(std::move(id)); },
        AlertPagesContext::attachmentsPlayer(), [](const QString& path) { return alerts::PrivateFileOpener().open(path); });
    connect(m_attachments.get(), &alerts::AlertAttachments::changed, this, &AlertDetailState::attachmentsChanged);
    try {
        // This subscription has its own try block, so a failure here still lets the inbox
        // subscription below be attempted.
        m_richPreference =
            m_container->listen(alerts::isRichTextViewProvider, [this](const auto&, const auto&) { readRichPreference(); });
        readRichPreference();
    } catch (...) {
        // No session yet: the preference reads its default.
    }
    // The relative time follows the inbox's loads, as the inbox cards' does: one rule for both.
    try {
        m_inbox = m_container->listen(alerts::messageListProvider, [this](const auto&, const auto&) { emit timeAgoChanged(); });
    } catch (...) {
        // No inbox without a session: the time follows the alert alone.
    }
}

AlertDetailState::~AlertDetailState()
{
    // Nothing of the page reads the list any more.
    if (m_attachments)
        m_attachments->disconnect(this);
    // Comes after the disconnect, so a changed signal sent while playback stops no longer reaches
    // this object.
    leaveAlert();
}

void AlertDetailState::leaveAlert()
{
    // What the page played for its alert stops with it: no control of it is left.
    if (m_attachments)
        m_attachments->leaveAlert();
    // Needs the alert that is being left, which is why watch() calls this method before it clears
    // m_alert.
    if (m_alert && m_alert->id) {
        if (alerts::AudioClips* clips = AlertPagesContext::clips())
            clips->alertLeft(*m_alert->id);
    }
}

void AlertDetailState::setMessageId(const QString& messageId)
{
    if (m_messageId == messageId)
        return;
    m_messageId = messageId;
    emit messageIdChanged();
    watch();
}

void AlertDetailState::setHighPriority(bool highPriority)
{
    if (m_highPriority == highPriority)
        return;
    m_highPriority = highPriority;
    // The priority has no signal of its own here; its change is announced through the message
    // id's.
    emit messageIdChanged();
    askForTone();
}

// The order matters: playback is stopped while the old alert is still known, then the old
// subscription is dropped before a new one is made. Clearing m_richFailed gives the next alert a
// fresh try at its rich view. readDetails also runs for an empty id, which is what empties the
// page.
void AlertDetailState::watch()
{
    leaveAlert();
    m_details = {};
    m_alert.reset();
    m_richFailed = false;
    if (m_container && !m_messageId.isEmpty()) {
        m_details =
            m_container->listen(alerts::messageDetailsProvider(m_messageId), [this](const auto&, const auto&) { readDetails(); });
    }
    readDetails();
    askForTone();
}

void AlertDetailState::readDetails()
{
    const alerts::MessageDetailsState details = m_container && !m_messageId.isEmpty()
                                                    ? m_container->read(alerts::messageDetailsProvider(m_messageId))
                                                    : alerts::MessageDetailsState();
    m_alert = details.alert;
    m_richLoading = details.richTextLoading;
    m_richNotLoaded = details.richTextFailed;
    // The attachments are replaced before the signals go out, so QML that reads them on
    // alertChanged gets the list of the same alert.
    if (m_attachments)
        m_attachments->setAttachments(m_alert ? m_alert->otherAttachments() : QList<data::AttachmentModel>());
    emit alertChanged();
    emit timeAgoChanged();
    markReadIfUnread();
}

void AlertDetailState::readRichPreference()
{
    m_preferRich = m_container->read(alerts::isRichTextViewProvider);
    emit alertChanged();
}

void AlertDetailState::markReadIfUnread()
{
    // Once per alert shown: a reload of the same alert (which may still come back unread while the
    // first mark is on its way) is not marked again.
    if (!m_marksRead || !m_alert)
        return;
    const QString id = m_alert->id.value_or(m_messageId);
    if (m_markedReadId == id)
        return;
    if (m_alert->state && m_alert->state->read.value_or(false))
        return;
    // Noted before the request starts, so an update that arrives while it is on its way stops at
    // the comparison above.
    m_markedReadId = id;
    spawn(m_container->notifier(alerts::messageListProvider)->markMessageAsRead(id));
}

// The tone waits for the event loop, so that the id and the priority can both be set first. Going
// from an urgent alert to an ordinary one, the id may change while the old priority is still true;
// an immediate check would play a tone for the wrong alert. m_toneDue folds the requests of both
// setters into one call.
void AlertDetailState::askForTone()
{
    if (m_toneDue)
        return;
    m_toneDue = true;
    QMetaObject::invokeMethod(this, &AlertDetailState::playToneOnce, Qt::QueuedConnection);
}

void AlertDetailState::playToneOnce()
{
    // Once per alert opened as high priority, also when the page showed another alert before.
    m_toneDue = false;
    if (!m_highPriority || m_messageId.isEmpty() || !m_container || m_toneFor == m_messageId)
        return;
    // Holds the last alert that got a tone, so switching the priority off and on again for the
    // same id stays silent.
    m_toneFor = m_messageId;
    playPriorityToneFor(*m_container, this);
}

void AlertDetailState::reload()
{
    // Nothing is returned from here; new details reach the page through the subscription made in
    // watch().
    if (m_container && !m_messageId.isEmpty())
        spawn(m_container->notifier(alerts::messageDetailsProvider(m_messageId))->getMessageDetail(m_messageId));
}

QString AlertDetailState::title() const
{
    return m_alert ? m_alert->title.value_or(QString()) : QString();
}

QString AlertDetailState::timeAgo() const
{
    return m_alert ? alertTimeAgo(*m_alert) : QString();
}

QStringList AlertDetailState::imageIds() const
{
    QStringList ids;
    if (m_alert && m_alert->images) {
        // An image without an id adds an empty entry instead of being skipped, so positions match
        // those in the alert.
        for (const auto& image : *m_alert->images)
            ids.append(image.id.value_or(QString()));
    }
    return ids;
}

QString AlertDetailState::bodyHtml() const
{
    return alerts::linkify(m_alert ? m_alert->body.value_or(QString()) : QString());
}

bool AlertDetailState::richBody() const
{
    // After a failed rich view the page falls back to the plain body until watch() runs for
    // another id, even if the preference changes.
    return m_alert && m_alert->richTextFile && m_preferRich && !m_richFailed;
}

QString AlertDetailState::conferenceNumber() const
{
    return hasConference() ? m_alert->conferenceInfo->internationalPhoneNumber.value_or(QString()) : QString();
}

QString AlertDetailState::conferenceCode() const
{
    return hasConference() ? m_alert->conferenceInfo->accessCode.value_or(QString()) : QString();
}

bool AlertDetailState::showPoll() const
{
    // Absent and empty results count alike: the poll is offered until the alert carries at least
    // one result.
    return m_alert && m_alert->showPoll() && (!m_alert->surveyResults || m_alert->surveyResults->isEmpty());
}

QVariantList AlertDetailState::attachments() const
{
    QVariantList list;
    if (!m_attachments)
        return list;
    const auto& all = m_attachments->attachments();
    // The list keeps the order of m_attachments, because both the playing mark and clickAttachment
    // go by position.
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString name = all.at(i).name.value_or(QString());
        list.append(QVariantMap {{u"id"_s, all.at(i).id.value_or(QString())},
                                 {u"name"_s, name},
                                 {u"audio"_s, alerts::isAudioFileName(name)},
                                 {u"playing"_s, m_attachments->playingIndex() == i}});
    }
    return list;
}

QVariantList AlertDetailState::audios() const
{
    QVariantList list;
    if (!m_alert || !m_alert->audios)
        return list;
    const QString alertId = m_alert->id.value_or(QString());
    for (const auto& audio : *m_alert->audios) {
        const QString id = audio.id.value_or(QString());
        // The key is built from the alert's id and the clip's by AudioClips itself, so page and
        // player name a clip the same way.
        list.append(QVariantMap {{u"key"_s, alerts::AudioClips::clipKey(alertId, id)},
                                 {u"alertId"_s, alertId},
                                 {u"id"_s, id},
                                 {u"name"_s, audio.name.value_or(QString())}});
    }
    return list;
}

void AlertDetailState::richViewFailed()
{
    m_richFailed = true;
    emit alertChanged();
}

void AlertDetailState::openLink(const QString& url)
{
    ui::DesktopOpenUriHandler().open(QString(), url);
}

void AlertDetailState::openLocation()
{
    if (!hasLocation())
        return;
    const auto& location = *m_alert->location;
    // A missing coordinate counts as 0. An empty result means there is no address to show, and
    // nothing is opened.
    const QString address = alerts::mapSearchAddress(location.latitude.value_or(0), location.longitude.value_or(0));
    if (!address.isEmpty())
        ui::DesktopOpenUriHandler().open(QString(), address);
}

void AlertDetailState::dialConference()
{
    if (!hasConference())
        return;
    QString number = m_alert->conferenceInfo->accessPhoneNumber.value_or(QString());
    // The prefix is added when it is missing, and blanks go afterwards: "+1 555 0101" becomes
    // "tel:+1 555 0101" and then "tel:+15550101".
    if (!number.startsWith(u"tel:"_s))
        number.prepend(u"tel:"_s);
    // A number as people write it ("+1 555 0101"): blanks are no part of a tel address.
    number.remove(QRegularExpression(u"\\s"_s));
    try {
        ui::DesktopOpenUriHandler().open(QString(), number);
    } catch (...) {
        // A number that makes no address: nothing is dialled, and the page stays (no exception reaches QML).
        Log::e(u"AlertDetailState"_s, u"The conference number makes no address"_s, std::current_exception());
    }
}

void AlertDetailState::viewIncident()
{
    if (!hasIncident())
        return;
    // Opens nothing itself: it hands the alert's id and the incident's number to the navigation
    // state. An alert can be present only when there is a container, so m_container needs no check
    // of its own here.
    m_container->notifier(navigation::messageIdProvider)
        ->setState(navigation::MessageId {m_alert->id.value_or(m_messageId), m_alert->incidentId->number(), true, std::nullopt});
}

void AlertDetailState::clickAttachment(int index)
{
    if (m_attachments)
        m_attachments->click(index);
}

} // namespace ql::pages
