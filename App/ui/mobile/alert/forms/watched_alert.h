#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ql::alerts {

class MessageDetails;

/// The base of the answer controls' states: the shared detail member of `messageId` (kept alive while
/// the control lives) and its alert, re-read on every change of the member.
class WatchedAlert : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertChanged)

public:
    explicit WatchedAlert(QObject* parent = nullptr);
    ~WatchedAlert() override;

    QString messageId() const { return m_messageId; }
    void setMessageId(const QString& messageId);
    bool hasAlert() const { return m_alert != nullptr; }
    /// Fetches the alert again (after an answer was sent).
    Q_INVOKABLE void reloadAlert();

Q_SIGNALS:
    void messageIdChanged();
    void alertChanged();

protected:
    ProviderContainer* container() const { return m_container; }
    const data::MessageDetailEntityPtr& alert() const { return m_alert; }
    /// The member of `messageId`; nullptr without a container or an id.
    std::shared_ptr<MessageDetails> details() const;
    /// Called before alertChanged() on every change of the member.
    virtual void alertUpdated() {}
    /// Called when the control is given another alert, before that alert is read: what the control
    /// kept of the alert it showed goes.
    virtual void alertReplaced() {}

private:
    void readAlert();

    ProviderContainer* m_container = nullptr;
    QString m_messageId;
    data::MessageDetailEntityPtr m_alert;
    Subscription m_member;
};

/// Another alert is what the member sees now (its emergency window on top, or its page in the inbox): a
/// notice of `messageId`'s answer would read as that alert's, so it is not shown.
bool anotherAlertInFront(const Ref& ref, const QString& messageId);

} // namespace ql::alerts
