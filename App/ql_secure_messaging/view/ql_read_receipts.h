#pragma once

// The delivered marker under the member's newest delivered message (how many participants received
// and read it) and the read receipts dialog (who did).

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/view/ql_conversation_rules.h"

#include <QLocale>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>

#include <vector>

namespace ql::sm {

/// The dialog's content for one message of a chat: participants (empty while unknown), the member's
/// receipts of it (empty while unknown). Throws StateError "No organization identifier." when the
/// current account has none.
QLReadReceiptsDialogContent readReceiptsDialog(ProviderContainer& container, const QString& channel, const QString& messageId,
                                               const QLocale& locale = QLocale::system());

/// Follows one message's receipts and the chat's participants (for the marker and the dialog).
class QLReceiptsWatch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY inputsChanged)
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY inputsChanged)

public:
    explicit QLReceiptsWatch(QObject* parent = nullptr);
    QLReceiptsWatch(ProviderContainer* container, QString channel, QString messageId, QObject* parent = nullptr);

    void classBegin() override {}
    void componentComplete() override { start(); }

    QString channel() const { return m_channel; }
    void setChannel(const QString& channel);
    QString messageId() const { return m_messageId; }
    void setMessageId(const QString& messageId);

    void start();

Q_SIGNALS:
    void inputsChanged();
    void changed();

protected:
    virtual void refresh() = 0;

    ProviderContainer* m_container = nullptr;
    QString m_channel;
    QString m_messageId;

private:
    void restart();

    bool m_started = false;
    std::vector<Subscription> m_subscriptions;
};

/// `QLDeliveredMessage`: "Delivered d/t" and "Read r/t"; nothing while receipts or participants load.
class QLDeliveredMessageState : public QLReceiptsWatch {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(int delivered READ delivered NOTIFY changed)
    Q_PROPERTY(int read READ read NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString deliveredText READ deliveredText NOTIFY changed)
    Q_PROPERTY(QString readText READ readText NOTIFY changed)

public:
    using QLReceiptsWatch::QLReceiptsWatch;
    QLDeliveredMessageState(ProviderContainer* container, QString channel, QString messageId, QObject* parent = nullptr)
        : QLReceiptsWatch(container, std::move(channel), std::move(messageId), parent)
    {
        start();
    }

    bool ready() const { return m_ready; }
    int delivered() const { return m_counts.delivered; }
    int read() const { return m_counts.read; }
    int total() const { return m_counts.total; }
    QString deliveredText() const { return m_deliveredText; }
    QString readText() const { return m_readText; }

protected:
    void refresh() override;

private:
    bool m_ready = false;
    QLReceiptCounts m_counts;
    QString m_deliveredText;
    QString m_readText;
};

/// `QLReadReceiptsAlertDialog`'s content: rows (maps of "userId", "initials", "active", "firstName", "lastName", "title",
/// "delivered", "subtitle", "read", "trailing"), the summary, and the error of a failed build.
class QLReadReceiptsDialogState : public QLReceiptsWatch {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString textContent READ textContent NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    using QLReceiptsWatch::QLReceiptsWatch;
    QLReadReceiptsDialogState(ProviderContainer* container, QString channel, QString messageId, QObject* parent = nullptr)
        : QLReceiptsWatch(container, std::move(channel), std::move(messageId), parent)
    {
        start();
    }

    QVariantList rows() const { return m_rows; }
    QString textContent() const { return m_textContent; }
    QString errorText() const { return m_errorText; }

protected:
    void refresh() override;

private:
    QVariantList m_rows;
    QString m_textContent;
    QString m_errorText;
};

} // namespace ql::sm
