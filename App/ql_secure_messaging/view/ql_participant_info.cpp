/*
 * Gathers what the contact sheet shows about one person and works out how tall the sheet may
 * become. Setting the contact id copies name, groups and stored away message from the cache, then
 * follows the live away state of that id, which showAway() turns into plain fields. The height is
 * measured from the same texts with the caller's font and screen size.
 */
#include "ql_secure_messaging/view/ql_participant_info.h"

#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

#include <QFontMetricsF>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace ql::sm {

// Below 50 only the base is added: 40 with base 110 gives 150. From 50 on, the remainder of the
// division by 50 counts 25 times on top: 60 with base 110 gives 60 + 110 + 10 * 25 = 420, while
// 100 has no remainder and gives 210.
qreal contactSheetBlockHeight(qreal laidOut, qreal base)
{
    qreal height = laidOut + base;
    if (laidOut >= 50)
        height += std::fmod(laidOut, 50.0) * 25;
    return height;
}

qreal laidOutTextHeight(const QString& text, const QFont& font, qreal width)
{
    const QFontMetricsF metrics(font);
    // The width is kept at 1 or more, as a screen narrower than the caller's margin would make it
    // negative; the huge height lets the wrapped text run to its full length.
    const QRectF box(0, 0, std::max<qreal>(width, 1), std::numeric_limits<int>::max());
    return metrics.boundingRect(box, Qt::AlignLeft | Qt::TextWordWrap, text).height();
}

// Measures the sheet once with the groups and once with the away message, and takes the taller, so
// either content fits up to the cap. The cap is 65 percent of the screen: at a height of 800 the
// sheet gets at most 520.
qreal contactSheetMaxHeight(const QLContactSheetTexts& texts, const QFont& font, qreal screenWidth, qreal screenHeight)
{
    const qreal width = screenWidth - 80;
    const qreal groupsBlock =
        laidOutTextHeight(texts.name + u'\n' + texts.groupInformationLabel + u'\n' + texts.groups, font, width);
    const qreal awayBlock =
        laidOutTextHeight(texts.name + u'\n' + texts.awayMessage + u'\n' + texts.awayMessageLabel, font, width);
    const qreal height = std::max(contactSheetBlockHeight(groupsBlock, 110), contactSheetBlockHeight(awayBlock, 70));
    return std::min(height, screenHeight * 0.65);
}

QLContactInfoState::QLContactInfoState(QObject* parent) : QLContactInfoState(qmlProviderContainer(), parent) {}

QLContactInfoState::QLContactInfoState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container) {}

QLContactInfoState::~QLContactInfoState() = default;

void QLContactInfoState::setContactId(const QString& contactId)
{
    // An id that was not found before is looked up again when set once more, since the cache may
    // know the contact by then.
    if (contactId == m_contactId && m_known)
        return;
    m_contactId = contactId;
    // The old subscription and all old values go first, so an unknown contact shows nothing of the
    // previous one.
    m_awayState = {};
    m_known = false;
    m_name.clear();
    m_firstName.clear();
    m_lastName.clear();
    m_isActive = false;
    m_groups.clear();
    m_storedAwayMessage.clear();
    if (m_container) {
        std::optional<rest::QLContact> contact;
        try {
            contact = m_container->read(qlSecureMessagingCacheProvider)->getContactById(contactId);
        } catch (...) {
            // No organisation (signed out): nobody is known.
        }
        if (contact) {
            m_known = true;
            m_name = fullNameActivated(*contact, *m_container->read(qlChatL10nProvider));
            m_firstName = contact->dto.firstName;
            m_lastName = contact->dto.lastName;
            m_isActive = contact->isActive;
            m_groups = QStringList(contact->dto.groupsName);
            m_storedAwayMessage = contact->awayMessage.value_or(QString());
        }
    }
    Q_EMIT contactChanged();
    if (!m_container || contactId.isEmpty()) {
        // Without a subscription no callback will come, so the away fields are cleared and
        // announced from here.
        showAway();
        return;
    }
    m_awayState = m_container->listen(
        QLSMUserAwayStateFamily(contactId),
        [this](const std::optional<AsyncValue<QLAwayStatus>>&, const AsyncValue<QLAwayStatus>&) { showAway(); }, true);
}

// Starts from "not away, no text" and reads the state afresh, so a state without a value cannot
// leave the previous message standing.
void QLContactInfoState::showAway()
{
    m_awayLoading = false;
    m_awayFailed = false;
    m_away = false;
    m_awayText.reset();
    if (m_container && !m_contactId.isEmpty()) {
        const AsyncValue<QLAwayStatus> status = m_container->read(QLSMUserAwayStateFamily(m_contactId));
        m_awayLoading = status.isLoading();
        m_awayFailed = status.hasError();
        if (const QLAwayStatus* value = status.valueOrNull()) {
            m_away = value->enabled;
            m_awayText = value->message;
        }
    }
    Q_EMIT awayChanged();
}

qreal QLContactInfoState::sheetMaxHeight(const QFont& font, qreal screenWidth, qreal screenHeight) const
{
    QLContactSheetTexts texts;
    texts.name = m_name;
    texts.groups = groupsText();
    // The height uses the message stored with the contact, not the live one, so a change of the
    // away state does not alter it.
    texts.awayMessage = m_storedAwayMessage;
    if (m_container) {
        const auto l10n = m_container->read(qlChatL10nProvider);
        texts.groupInformationLabel = l10n->groupInformation();
        texts.awayMessageLabel = l10n->awayMessage();
    }
    return contactSheetMaxHeight(texts, font, screenWidth, screenHeight);
}

} // namespace ql::sm
