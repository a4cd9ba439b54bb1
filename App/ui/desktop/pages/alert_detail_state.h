#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ql::alerts {
class AlertAttachments;
}

namespace ql::pages {

/// One alert as its detail page shows it: the shared detail member of `messageId`, the blocks' values,
/// the page's actions (links, location, conference, incident, attachments), marking it read once it
/// shows unread, and the priority tone when opened as a high-priority alert. An attachment or clip of
/// the alert that plays stops when the page shows another alert or goes.
class AlertDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
    Q_PROPERTY(bool highPriority READ highPriority WRITE setHighPriority NOTIFY messageIdChanged)
    /// Marks an unread alert read once shown (true); the emergency window marks read by itself.
    Q_PROPERTY(bool marksRead MEMBER m_marksRead)
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertChanged)
    Q_PROPERTY(QString title READ title NOTIFY alertChanged)
    Q_PROPERTY(QString timeAgo READ timeAgo NOTIFY timeAgoChanged)
    Q_PROPERTY(bool priority READ priority NOTIFY alertChanged)
    Q_PROPERTY(bool imminentThreat READ imminentThreat NOTIFY alertChanged)
    Q_PROPERTY(QStringList imageIds READ imageIds NOTIFY alertChanged)
    Q_PROPERTY(QString bodyHtml READ bodyHtml NOTIFY alertChanged)
    Q_PROPERTY(bool richBody READ richBody NOTIFY alertChanged)
    Q_PROPERTY(QString richTextFile READ richTextFile NOTIFY alertChanged)
    Q_PROPERTY(bool richLoading READ richLoading NOTIFY alertChanged)
    Q_PROPERTY(bool richNotLoaded READ richNotLoaded NOTIFY alertChanged)
    Q_PROPERTY(bool hasLocation READ hasLocation NOTIFY alertChanged)
    Q_PROPERTY(bool hasIncident READ hasIncident NOTIFY alertChanged)
    Q_PROPERTY(QString incidentName READ incidentName NOTIFY alertChanged)
    Q_PROPERTY(bool hasConference READ hasConference NOTIFY alertChanged)
    Q_PROPERTY(QString conferenceNumber READ conferenceNumber NOTIFY alertChanged)
    Q_PROPERTY(QString conferenceCode READ conferenceCode NOTIFY alertChanged)
    Q_PROPERTY(bool showConfirmed READ showConfirmed NOTIFY alertChanged)
    Q_PROPERTY(bool showReply READ showReply NOTIFY alertChanged)
    Q_PROPERTY(bool showPoll READ showPoll NOTIFY alertChanged)
    Q_PROPERTY(QVariantList attachments READ attachments NOTIFY attachmentsChanged)
    Q_PROPERTY(QVariantList audios READ audios NOTIFY alertChanged)

public:
    explicit AlertDetailState(QObject* parent = nullptr);
    ~AlertDetailState() override;

    QString messageId() const { return m_messageId; }
    void setMessageId(const QString& messageId);
    bool highPriority() const { return m_highPriority; }
    void setHighPriority(bool highPriority);

    bool hasAlert() const { return m_alert != nullptr; }
    QString title() const;
    QString timeAgo() const;
    bool priority() const { return m_alert && m_alert->priority.value_or(false); }
    bool imminentThreat() const { return m_alert && m_alert->ittl.value_or(false); }
    QStringList imageIds() const;
    /// The plain body with its links, as rich text.
    QString bodyHtml() const;
    /// The rich-text page shows: the alert has its page, the member prefers it and it has not failed.
    bool richBody() const;
    QString richTextFile() const { return m_alert ? m_alert->richTextFile.value_or(QString()) : QString(); }
    /// The member prefers the rich text and the alert's page is still downloading.
    bool richLoading() const { return m_alert && m_preferRich && m_richLoading; }
    /// The member prefers the rich text and the alert's page could not be downloaded: the plain body shows
    /// with a note and a way to try again.
    bool richNotLoaded() const { return m_alert && m_preferRich && m_richNotLoaded; }
    bool hasLocation() const { return m_alert && m_alert->location.has_value(); }
    bool hasIncident() const { return m_alert && m_alert->incidentId.has_value(); }
    QString incidentName() const { return m_alert ? m_alert->incidentName.value_or(QString()) : QString(); }
    bool hasConference() const { return m_alert && m_alert->conferenceInfo.has_value(); }
    QString conferenceNumber() const;
    QString conferenceCode() const;
    bool showConfirmed() const { return m_alert && m_alert->showConfirmed(); }
    bool showReply() const { return m_alert && m_alert->showReply(); }
    /// The inline poll's place: a poll and no answer yet.
    bool showPoll() const;
    /// [{"id", "name", "audio", "playing"}] of the other attachments, in order.
    QVariantList attachments() const;
    /// [{"key", "id", "name"}] of the clips, in order.
    QVariantList audios() const;

    /// The rich view failed: plain body from now on.
    Q_INVOKABLE void richViewFailed();
    /// A link of the body: to the desktop's application for it.
    Q_INVOKABLE void openLink(const QString& url);
    /// The map search of the alert's location.
    Q_INVOKABLE void openLocation();
    /// Dials the conference bridge ("tel:" and the access number).
    Q_INVOKABLE void dialConference();
    /// Shows the alert's incident in the inbox.
    Q_INVOKABLE void viewIncident();
    Q_INVOKABLE void clickAttachment(int index);
    /// Fetches the alert again (after a reply was sent, or to try its rich text again).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void messageIdChanged();
    void alertChanged();
    /// With every alert change and every load of the inbox (when its cards' times are written anew).
    void timeAgoChanged();
    void attachmentsChanged();

private:
    void watch();
    /// The page shows another alert, or goes.
    void leaveAlert();
    void readDetails();
    void readRichPreference();
    void markReadIfUnread();
    /// The tone is decided once the page's alert and flag have both settled (they change one by one).
    void askForTone();
    void playToneOnce();

    ProviderContainer* m_container = nullptr;
    QString m_messageId;
    bool m_highPriority = false;
    bool m_marksRead = true;
    bool m_toneDue = false;
    /// The alert the priority tone was played for.
    QString m_toneFor;
    bool m_richFailed = false;
    bool m_richLoading = false;
    bool m_richNotLoaded = false;
    bool m_preferRich = true;
    data::MessageDetailEntityPtr m_alert;
    QString m_markedReadId;
    std::unique_ptr<alerts::AlertAttachments> m_attachments;
    Subscription m_details;
    Subscription m_richPreference;
    Subscription m_inbox;
};

} // namespace ql::pages
