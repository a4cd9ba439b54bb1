/*
 * Turns the receipts and participants of one message into the marker's counts and the dialog's
 * rows. QLReceiptsWatch holds the subscriptions and calls the virtual refresh() once on start and
 * again on each change; the two subclasses then read the providers afresh and publish the result
 * through changed(). Watching begins with start(), called when QML completes the component or by
 * the subclass constructors that take a container, and a later change of channel or message
 * subscribes anew.
 */
#include "ql_secure_messaging/view/ql_read_receipts.h"

#include "kernel/errors.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

// Following and reading both build their key here, so refresh() reads the same state that start()
// listens to. The current chat user is part of the key and is read at each call.
QLReceiptsKey receiptsKeyOf(ProviderContainer& container, const QString& channel, const QString& messageId)
{
    return QLReceiptsKey {channel, messageId, container.read(qlChatUserProvider)};
}

} // namespace

QLReadReceiptsDialogContent readReceiptsDialog(ProviderContainer& container, const QString& channel, const QString& messageId,
                                               const QLocale& locale)
{
    // Runs before anything else is read, so an account without an organization ends the build with
    // an exception, which the dialog state turns into its error text.
    requireReceiptsOrganization(container.read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId);
    const auto usersState = container.read(QLSecureMessagingUsersStateFamily(channel));
    // While participants or receipts have no value, empty lists stand in and the dialog content is
    // still built.
    const QList<ChatUser> users = usersState.hasValue() ? usersState.value() : QList<ChatUser>();
    const auto receiptsState = container.read(QLSecureMessagingReceiptsStateFamily(receiptsKeyOf(container, channel, messageId)));
    const ReceiptList receipts = receiptsState.hasValue() ? receiptsState.value() : ReceiptList();
    const auto cache = container.read(qlSecureMessagingCacheProvider);
    const auto l10n = container.read(qlChatL10nProvider);
    return readReceiptsDialogContent(
        users, receipts, [cache](const QString& id) { return cache->getContactById(id); }, *l10n, locale);
}

QLReceiptsWatch::QLReceiptsWatch(QObject* parent) : QObject(parent), m_container(qmlProviderContainer()) {}

// Does not call start() itself: that reaches the pure virtual refresh(), which cannot run before
// the subclass is constructed. The subclasses call it from their own constructor bodies.
QLReceiptsWatch::QLReceiptsWatch(ProviderContainer* container, QString channel, QString messageId, QObject* parent)
    : QObject(parent), m_container(container), m_channel(std::move(channel)), m_messageId(std::move(messageId))
{
}

void QLReceiptsWatch::setChannel(const QString& channel)
{
    if (channel == m_channel)
        return;
    m_channel = channel;
    Q_EMIT inputsChanged();
    restart();
}

void QLReceiptsWatch::setMessageId(const QString& messageId)
{
    if (messageId == m_messageId)
        return;
    m_messageId = messageId;
    Q_EMIT inputsChanged();
    restart();
}

// A watch whose message changes after it started (the marker moved to a newer message) follows the new one.
void QLReceiptsWatch::restart()
{
    // Properties set while QML is still building the component only store their values;
    // componentComplete() then starts once with both.
    if (!m_started)
        return;
    m_subscriptions.clear();
    // Must be reset before start(), which returns at once while the flag is set.
    m_started = false;
    start();
}

void QLReceiptsWatch::start()
{
    if (m_started || !m_container)
        return;
    // Stays set even if listening fails below, so another start() does nothing until a changed
    // input restarts the watch.
    m_started = true;
    const auto changedNow = [this](const auto&, const auto&) { refresh(); };
    try {
        m_subscriptions.push_back(m_container->listen(
            QLSecureMessagingReceiptsStateFamily(receiptsKeyOf(*m_container, m_channel, m_messageId)), changedNow));
        m_subscriptions.push_back(m_container->listen(QLSecureMessagingUsersStateFamily(m_channel), changedNow));
    } catch (...) {
        // A failed subscription is only logged. If the second one fails, the first stays in place,
        // and the refresh below still runs.
        Log::e(u"QLSecureMessagingView"_s, u"Cannot follow the receipts"_s, std::current_exception());
    }
    refresh();
}

// Collects the new state in locals and publishes it only if something differs. While either
// provider has no value, ready is false, the counts are at their defaults and both texts are
// empty.
void QLDeliveredMessageState::refresh()
{
    bool ready = false;
    QLReceiptCounts counts;
    QString deliveredText;
    QString readText;
    try {
        const auto users = m_container->read(QLSecureMessagingUsersStateFamily(m_channel));
        const auto receipts =
            m_container->read(QLSecureMessagingReceiptsStateFamily(receiptsKeyOf(*m_container, m_channel, m_messageId)));
        if (users.hasValue() && receipts.hasValue()) {
            ready = true;
            counts = receiptCounts(receipts.value(), int(users.value().size()));
            const auto l10n = m_container->read(qlChatL10nProvider);
            deliveredText = l10n->deliveredX(counts.delivered, counts.total);
            readText = l10n->readX(counts.read, counts.total);
        }
    } catch (...) {
        // An exception can come after ready was set, for example from the localization calls, so
        // it is taken back here.
        ready = false;
    }
    if (ready == m_ready && counts == m_counts && deliveredText == m_deliveredText && readText == m_readText)
        return;
    m_ready = ready;
    m_counts = counts;
    m_deliveredText = deliveredText;
    m_readText = readText;
    Q_EMIT changed();
}

// Unlike the marker, this emits changed() on every refresh without comparing. If
// readReceiptsDialog throws, rows and summary become empty and only the error text is filled; the
// next successful refresh clears the error again.
void QLReadReceiptsDialogState::refresh()
{
    QVariantList rows;
    QString textContent;
    QString errorText;
    try {
        const QLReadReceiptsDialogContent content = readReceiptsDialog(*m_container, m_channel, m_messageId);
        for (const QLReadReceiptRow& row : content.rows) {
            rows.append(QVariantMap {{u"userId"_s, row.user.id},
                                     {u"initials"_s, nameInitials(row.user)},
                                     {u"active"_s, isActive(row.user)},
                                     {u"firstName"_s, row.user.firstName.value_or(QString())},
                                     {u"lastName"_s, row.user.lastName.value_or(QString())},
                                     {u"title"_s, row.title},
                                     {u"delivered"_s, row.delivered},
                                     {u"subtitle"_s, row.subtitle},
                                     {u"read"_s, row.read},
                                     {u"trailing"_s, row.trailing}});
        }
        textContent = content.textContent;
    } catch (...) {
        errorText = QString::fromStdString(describe(std::current_exception()));
    }
    m_rows = rows;
    m_textContent = textContent;
    m_errorText = errorText;
    Q_EMIT changed();
}

} // namespace ql::sm
