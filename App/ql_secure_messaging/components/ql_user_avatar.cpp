/*
 * Computes the text of an avatar and keeps it current for QML. The setters and a language change
 * all lead to `update`, which rebuilds the text from the stored inputs and signals only when it
 * differs.
 */
#include "ql_secure_messaging/components/ql_user_avatar.h"

#include "ql_localization/locale_id.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"

namespace ql::sm {

QString userAvatarText(const ChatUser& user, const QLChatL10n& l10n)
{
    const QString initials = nameInitials(user).trimmed();
    // Initials win over the active flag, so an inactive person with a name still shows them.
    if (initials.isEmpty() && !isActive(user))
        return l10n.deactivatedUserAvatar();
    return initials;
}

QLUserAvatarState::QLUserAvatarState(QObject* parent) : QObject(parent)
{
    if (ChatLocalization* texts = ChatLocalization::instance())
        m_language = connect(texts, &ChatLocalization::l10nChanged, this, &QLUserAvatarState::update);
    // Computes a first text from the default inputs, before any setter runs: no names and inactive
    // gives the deactivated-user text.
    update();
}

void QLUserAvatarState::setFirstName(const QString& name)
{
    if (name == m_firstName)
        return;
    // Stored before the signal, so a slot that reads the property back sees the new name.
    m_firstName = name;
    Q_EMIT inputsChanged();
    update();
}

void QLUserAvatarState::setLastName(const QString& name)
{
    if (name == m_lastName)
        return;
    m_lastName = name;
    Q_EMIT inputsChanged();
    update();
}

void QLUserAvatarState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT inputsChanged();
    update();
}

void QLUserAvatarState::update()
{
    ChatUser user;
    user.firstName = m_firstName;
    user.lastName = m_lastName;
    user.metadata.isActive = m_active;
    QString next;
    if (ChatLocalization* texts = ChatLocalization::instance()) {
        next = userAvatarText(user, *texts->l10n());
    } else {
        // No app texts installed (a component shown on its own): the English ones.
        next = userAvatarText(user, *lookupQLChatL10n(LocaleId::parse(QStringLiteral("en"))));
    }
    if (next == m_text)
        return;
    m_text = next;
    Q_EMIT textChanged();
}

} // namespace ql::sm
