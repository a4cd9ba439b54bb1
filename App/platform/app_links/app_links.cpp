/*
 * Passes links from the start argument and from the inbox through one check, accept(), and hands
 * the later ones on as signals. The inbox queues posted text while its listener count is zero. An
 * AppLinks raises that count, connects, then takes the backlog, and lowers the count again when
 * destroyed.
 */
#include "platform/app_links/app_links.h"

#include "kernel/providers/provider_container.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace ql::platform {

QStringList appLinkSchemes(AppFlavor flavor)
{
    if (flavor == AppFlavor::dev)
        return {u"qlmobiledev"_s, u"qlcorvanedev"_s};
    return {u"qlmobile"_s, u"qlcorvane"_s};
}

AppLinkInbox& AppLinkInbox::instance()
{
    static AppLinkInbox inbox;
    return inbox;
}

void AppLinkInbox::post(const QString& text)
{
    // Only AppLinks objects raise this count. A bare connection to posted() does not, so posts
    // would still be queued.
    if (m_listeners == 0)
        m_pending.append(text);
    else
        emit posted(text);
}

QStringList AppLinkInbox::takePending()
{
    // The exchange leaves the queue empty, so a backlog goes to a single source.
    return std::exchange(m_pending, {});
}

AppLinks::AppLinks(QStringList schemes, const QString& startText, AppLinkInbox* inbox, QObject* parent)
    : QObject(parent), m_schemes(std::move(schemes)), m_inbox(inbox)
{
    // A refused start argument just leaves this empty. No linkError is emitted, as nobody can be
    // connected during construction.
    m_initial = accept(startText);
    if (m_initial)
        m_initial->registerSecrets();
    if (!m_inbox)
        return;
    ++m_inbox->m_listeners;
    connect(m_inbox, &AppLinkInbox::posted, this, &AppLinks::deliver);
    // Links that came before anyone listened follow on the next turn, once listeners are connected.
    const QStringList pending = m_inbox->takePending();
    if (!pending.isEmpty()) {
        // With this object as context, Qt drops the queued call if the object is destroyed before
        // its turn comes.
        QMetaObject::invokeMethod(
            this,
            [this, pending] {
                for (const QString& text : pending)
                    deliver(text);
            },
            Qt::QueuedConnection);
    }
}

AppLinks::~AppLinks()
{
    // Once the count is back at zero, posts are queued again for the next source. The inbox must
    // outlive this object.
    if (m_inbox)
        --m_inbox->m_listeners;
}

QCoro::Task<std::optional<AppLink>> AppLinks::getInitialLink() const
{
    const std::optional<AppLink>& initial = m_initial;
    co_return initial;
}

std::optional<AppLink> AppLinks::accept(const QString& text, QString* reason) const
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    std::optional<AppLink> link = AppLink::parse(text);
    if (!link)
        return refuse(u"Not a readable link"_s);
    // A URL without a scheme, such as "login?x=1", is relative and refused here.
    if (link->url().isRelative() || !m_schemes.contains(link->url().scheme(), Qt::CaseInsensitive))
        return refuse(u"Not a link of this program's schemes"_s);
    return link;
}

void AppLinks::deliver(const QString& text)
{
    QString reason;
    const std::optional<AppLink> link = accept(text, &reason);
    if (!link) {
        emit linkError(reason);
        return;
    }
    // Done before the signal, so the redactor knows the secrets before a listener can log the
    // link.
    link->registerSecrets();
    emit linkReceived(*link);
}

const Provider<std::shared_ptr<AppLinks>> appLinksProvider("appLinksProvider", [](Ref& ref) {
    const QStringList arguments = QCoreApplication::arguments();
    // Argument 0 is the program itself; value(1) gives an empty text when there is no further
    // argument, which parse() refuses.
    return std::make_shared<AppLinks>(appLinkSchemes(ref.read(flavorProvider)), arguments.value(1), &AppLinkInbox::instance());
});

} // namespace ql::platform
