/*
 * Derives two yes-or-no switches from the session's organisation settings. Each provider's
 * coroutine watches the settings, takes the first account entry and combines its flags with a
 * search of its custom buttons. Missing settings or an empty account list come through as a null
 * pointer, which turns the switch off.
 */
#include "domain/entities/safety_switches.h"

#include "core/http_client/country_list.h"
#include "core/http_client/session_providers.h"
#include "kernel/providers/provider_container.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

QCoro::Task<bool> showCurrentCountry(Ref ref)
{
    const auto* account = firstAccountSafetySettings(ref.watch(session::sessionOrgSettingsProvider));
    co_return account && (account->useEmergencyCall || hasCustomButtonOfType(*account, QStringList {u"phonecall"_s}));
}

QCoro::Task<bool> showDuressCode(Ref ref)
{
    const auto* account = firstAccountSafetySettings(ref.watch(session::sessionOrgSettingsProvider));
    co_return account
        && (account->useEscortline || account->usePanicAndEscortline
            || hasCustomButtonOfType(*account, QStringList {u"chaperone"_s, u"sos"_s}));
}

} // namespace

const rest::QLAccountSafetySettings* firstAccountSafetySettings(const std::optional<rest::QLOrganizationSettingsDto>& settings)
{
    return settings ? firstAccountSafetySettings(*settings) : nullptr;
}

const rest::QLAccountSafetySettings* firstAccountSafetySettings(const rest::QLOrganizationSettingsDto& settings)
{
    if (!settings.organizationSafetySetting)
        return nullptr;
    const auto& accounts = settings.organizationSafetySetting->accountSafetySettings;
    // Points into the list held by `settings`, so the result is valid only while those settings
    // live unchanged.
    return accounts.isEmpty() ? nullptr : &accounts.first();
}

bool hasCustomButtonOfType(const rest::QLAccountSafetySettings& account, const QStringList& types)
{
    static const QRegularExpression blanks(u"\\s"_s);
    for (const rest::QLCustomButton& button : account.customButtons) {
        // "Phone Call" becomes "phonecall" here, so `types` must already be lower case and without
        // blanks. A button without a type gets an empty key, which matches only if `types` holds
        // an empty text.
        const QString key = button.type ? button.type->toLower().remove(blanks) : QString();
        if (types.contains(key))
            return true;
    }
    return false;
}

const FutureProvider<bool> showCurrentCountryProvider("showCurrentCountryProvider", &showCurrentCountry, Lifetime::AutoDispose);
const FutureProvider<bool> showDuressCodeProvider("showDuressCodeProvider", &showDuressCode, Lifetime::AutoDispose);

} // namespace ql::safety
