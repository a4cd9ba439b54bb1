#pragma once

// The chat details' list: the chat's name (renamed on submit), and the other participants.

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace ql::sm {

/// Whether a submitted chat name differs from the chat's current one once both are trimmed.
bool chatNameDiffers(const QString& submitted, const QString& current);

/// The participant list's state (`QLParticipantListView`) for the chat of `contextString`. Each `rows`
/// entry is a map of "id", "firstName", "lastName", "isActive", "title" (the display name with the
/// deactivated rules) and "subtitle" (groups joined by ", ").
class QLParticipantListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contextString READ contextString WRITE setContextString NOTIFY contextStringChanged)
    Q_PROPERTY(QString channel READ channel NOTIFY contextStringChanged)
    Q_PROPERTY(QString chatName READ chatName NOTIFY chatNameChanged)
    Q_PROPERTY(bool nameEditable READ nameEditable NOTIFY contextStringChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)

public:
    static QString logTag() { return QStringLiteral("QLParticipantListView"); }

    explicit QLParticipantListState(QObject* parent = nullptr);
    QLParticipantListState(ProviderContainer* container, QObject* parent);
    ~QLParticipantListState() override;

    QString contextString() const { return m_contextString; }
    void setContextString(const QString& contextString);
    QString channel() const { return m_channel; }
    /// The chat's display name (it follows name changes).
    QString chatName() const { return m_chatName; }
    /// Only directory chats can be renamed; incident and call chats keep their name.
    bool nameEditable() const { return m_editable; }
    QVariantList rows() const { return m_rows; }
    bool loading() const { return m_loading; }

    /// The chat-name check of the field: the error text, empty for a valid name.
    Q_INVOKABLE QString validateName(const QString& text) const;
    /// The field was submitted: an unchanged name (blanks around it ignored) sends nothing; otherwise
    /// the chat is renamed to the text as entered. A failure is logged.
    Q_INVOKABLE void submitName(const QString& text);
    QCoro::Task<void> runSubmitName(QString text);

signals:
    void contextStringChanged();
    void chatNameChanged();
    void rowsChanged();

private:
    void showParticipants();

    ProviderContainer* m_container = nullptr;
    QString m_contextString;
    QString m_channel;
    QString m_chatName;
    bool m_editable = false;
    QVariantList m_rows;
    bool m_loading = true;
    Subscription m_name;
    Subscription m_users;
};

} // namespace ql::sm
