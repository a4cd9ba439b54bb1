/*
 * Holds the state behind the safety settings page and the page where a duress code is entered. The
 * settings state condenses several providers and the session into one `Rows` snapshot, rebuilt
 * whenever one of them reports a change and announced to QML only if it differs. `opened` puts a
 * guard on the page that runs `validateSettings` before it may be left, and starts the permission
 * and location requests. Taps spawn coroutines that carry a `Ref` instead of the page object, so
 * they can finish after the page is gone. The duress code page serves twice, first for choosing a
 * code and then for confirming it.
 */
#include "ui/mobile/safety/safety_settings_page.h"

#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/location/ql_location.h"
#include "domain/entities/safety_switches.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/permission_requests.h"
#include "router/router_providers.h"
#include "router/secret_text.h"
#include "ui/mobile/safety/country_select.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_dialogs.h"
#include "ui/mobile/safety/safety_utils.h"
#include "ui/mobile/safety/sos_active.h"

#include <QPointer>
#include <QVariantMap>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

constexpr int kDuressCodeLength = 4;
const QString kSafetySettingRoute = u"/safetySetting"_s;
const QString kDuressCodeRoute = u"/safetySetting/create_duress_code"_s;
const QString kSelectCountryRoute = u"/safetySetting/select_country"_s;

/// A visibility provider's answer; false while it holds no data.
bool settingApplies(const Ref& ref, const FutureProvider<bool>& provider)
{
    // A read that throws counts as "does not apply", so a setting whose visibility is unknown
    // cannot keep the member on the page in `validateSettings`. `hasValue` is tested first because
    // `valueOrNull` is dereferenced right after it.
    try {
        const auto value = ref.read(provider);
        return value.hasValue() && *value.valueOrNull();
    } catch (...) {
        return false;
    }
}

/// The country a country provider's state holds (a plain or an asynchronous optional country).
template<typename State>
std::optional<CountryModel> heldCountry(const State& state)
{
    // Chosen at compile time, so one template serves both kinds of provider. In the asynchronous
    // case, "no data yet" and "data without a country" both come out as nullopt, and callers move
    // on to their next source.
    if constexpr (IsAsyncValue<State>::value) {
        const auto* value = state.valueOrNull();
        return value ? std::optional<CountryModel>(*value) : std::nullopt;
    } else {
        return state;
    }
}

std::optional<CountryModel> emergencyCountryShown(const Ref& ref, const session::SessionManager& session)
{
    try {
        // A country held by the provider wins over the stored one. An empty or throwing provider
        // leads to the session's value, which may be empty too.
        if (auto held = heldCountry(ref.read(selectEmergencyCountryProvider)))
            return held;
    } catch (...) {
    }
    return session.getEmergencyCountry();
}

/// The safety phone country: the phone provider's, else the session's, else the United States ("US",
/// calling code 1).
CountryModel phoneCountryShown(const Ref& ref, const session::SessionManager& session)
{
    try {
        if (auto held = heldCountry(ref.read(selectSafetyPhoneCountryProvider)))
            return *held;
    } catch (...) {
    }
    if (auto stored = session.getSafetyPhoneCountry())
        return *stored;
    return CountryModel {u"United States"_s, u"United States"_s, u"US"_s, u"1"_s};
}

QString permissionAnswerText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

/// The page's may-pop hook: `validateSettings` while the page exists.
QCoro::Task<bool> safetySettingMayPop(QPointer<SafetySettingPageState> page, Ref ref)
{
    // The router can ask after the page object was destroyed; then there is nothing left to hold
    // back and the pop goes ahead.
    if (!page)
        co_return true;
    const auto session = ref.read(session::sessionManagerChangeNotifierProvider);
    co_return co_await validateSettings(ref, session);
}

QCoro::Task<void> pushSafetySettingRoute(Ref ref, QString location, QVariant extra)
{
    co_await ref.read(router::appRouterProvider)->push(std::move(location), std::move(extra));
}

QCoro::Task<void> clearDuressCodeConfirmed(Ref ref)
{
    const L10n& texts = Localization::current();
    // `confirm` also gives false when a sign-out dismisses the dialog or no page hosts it, so with
    // the host's dialogs the code is cleared only on a real ok.
    const bool confirmed =
        co_await ref.read(safetyDialogsProvider)->confirm(texts.clearDuressCodeBtnTitle(), texts.clearDuressCodeConfirm());
    if (!confirmed)
        co_return;
    co_await ref.read(session::sessionManagerChangeNotifierProvider)->clearDuressCode();
    co_await QLAnalytics::logEvent(u"UserClearedDuressCode"_s);
}

/// Closes pages until the settings page is on top.
QCoro::Task<void> backToSafetySettings(Ref ref)
{
    const auto router = ref.read(router::appRouterProvider);
    // With home, settings, entry and confirm stacked, two pops bring the settings back. The depth
    // test keeps the last page if the settings are not on the stack at all.
    while (router->depth() > 1 && router->location() != kSafetySettingRoute) {
        const bool popped = co_await router->pop();
        // A refused pop leaves the location as it was, so without this return the loop would never
        // end.
        if (!popped)
            co_return;
    }
}

QCoro::Task<void> storeDuressCode(Ref ref, QString code)
{
    co_await ref.read(session::sessionManagerChangeNotifierProvider)->setDuressCode(std::move(code));
    co_await backToSafetySettings(ref);
}

QString revealedCode(const QVariant& handle)
{
    return handle.canConvert<router::SecretText>() ? handle.value<router::SecretText>().reveal() : QString();
}

/// The country picker's extras for one of the settings' country rows.
QVariantMap safetyCountryPickerExtra(const QString& selected, bool showCode, const QString& type)
{
    QVariantMap extra;
    extra.insert(u"selectedCountry"_s, selected);
    extra.insert(u"showCountryCode"_s, showCode);
    extra.insert(u"selectCountryType"_s, type);
    return extra;
}

} // namespace

QCoro::Task<bool> validateSettings(Ref ref, std::shared_ptr<session::SessionManager> session)
{
    const L10n& texts = Localization::current();
    // Checked before the country, and one failure ends the check. A member lacking both gets the
    // code warning on the first try to leave and the country warning on the next, once a code is
    // set.
    if (SafetyUtils::getDuressCode(ref).isEmpty() && settingApplies(ref, showDuressCodeProvider)) {
        co_await ref.read(safetyDialogsProvider)->inform(QString(), texts.duressCodeWarning());
        co_return false;
    }
    // A stored country passes whatever its row's visibility; the provider is asked only when there
    // is none.
    if (session->getEmergencyCountry())
        co_return true;
    if (settingApplies(ref, showCurrentCountryProvider)) {
        co_await ref.read(safetyDialogsProvider)->inform(QString(), texts.emergencyLocationWarning());
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> safetySettingsFirstFrame(Ref ref, bool countryApplied)
{
    // The requests run one after the other, so the two permission prompts do not overlap. The
    // answers are only logged, and a refusal does not stop the steps below.
    const bool camera = co_await ref.future(ui::requestCameraPermissionProvider);
    const bool microphone = co_await ref.future(ui::requestMicrophonePermissionProvider);
    Log::d(u"permissions"_s,
           u"isCameraAllowed="_s + permissionAnswerText(camera) + u"; isMicrophoneAllowed="_s + permissionAnswerText(microphone));
    co_await ref.read(location::qlLocationProvider)->requestCurrentLatLong();
    const auto session = ref.read(session::sessionManagerChangeNotifierProvider);
    // `countryApplied` was fixed when the page was built, whereas the session's country is read
    // only now, after the location request has finished.
    if (countryApplied && !session->getEmergencyCountry())
        co_await ref.read(safetyDialogsProvider)->inform(QString(), Localization::current().emergencyLocationPoping());
    // Comes last, so an exception in an earlier step leaves the onboarding open.
    co_await session->setSafetyFeatureOnboardingComplete();
}

QCoro::Task<void> tapDuressCodeRow(Ref ref)
{
    const L10n& texts = Localization::current();
    const auto dialogs = ref.read(safetyDialogsProvider);
    // An SOS or a journey blocks creating a code as well as clearing one. If both are running,
    // only the SOS warning is shown.
    if (ref.notifier(sosActiveProvider)->running()) {
        co_await dialogs->inform(QString(), texts.duressCodeClearWarning1());
        co_return;
    }
    if (ref.notifier(escortlineActiveProvider)->isRunning()) {
        co_await dialogs->inform(QString(), texts.duressCodeClearWarning2());
        co_return;
    }
    // The row acts as a switch: without a code it opens the entry page, with one it offers to
    // clear it.
    if (SafetyUtils::getDuressCode(ref).isEmpty()) {
        co_await pushSafetySettingRoute(ref, kDuressCodeRoute, QVariant());
        co_return;
    }
    co_await clearDuressCodeConfirmed(ref);
}

SafetySettingPageState::SafetySettingPageState(QObject* parent) : SafetySettingPageState(qmlProviderContainer(), parent) {}

SafetySettingPageState::SafetySettingPageState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
    // Without a container the object stays inert with default rows, and the tap handlers test for
    // this themselves.
    if (!m_container)
        return;
    const auto changedNow = [this](const auto&, const auto&) { refresh(); };
    // The first subscription also tells the destructor whether the container is still alive, so
    // the list must not be left empty or emptied early.
    m_subscriptions.push_back(m_container->listen(session::sessionManagerChangeNotifierProvider, changedNow));
    m_subscriptions.push_back(m_container->listen(showDuressCodeProvider, changedNow));
    m_subscriptions.push_back(m_container->listen(showCurrentCountryProvider, changedNow));
    m_subscriptions.push_back(m_container->listen(selectEmergencyCountryProvider, changedNow));
    m_subscriptions.push_back(m_container->listen(selectSafetyPhoneCountryProvider, changedNow));
    refresh();
    // Taken once, after the first `refresh`; later visibility changes do not alter what `opened`
    // passes to the first-frame work.
    m_countryAtFirstBuild = m_rows.showCurrentCountry;
}

// Replaces the hook set in `opened` with an empty one, for this page's entry alone. A page that
// was not opened has no entry id and nothing to undo.
SafetySettingPageState::~SafetySettingPageState()
{
    // At exit QML destroys the page after the container: nothing is left to unguard then.
    if (!m_container || !m_entryId || m_subscriptions.empty() || !m_subscriptions.front().active())
        return;
    if (const auto router = m_container->read(router::appRouterProvider))
        router->setMayPop(*m_entryId, {});
}

Ref SafetySettingPageState::ref() const
{
    return m_container->read(screenRefProvider);
}

std::shared_ptr<session::SessionManager> SafetySettingPageState::session() const
{
    return m_container->read(session::sessionManagerChangeNotifierProvider);
}

void SafetySettingPageState::refresh()
{
    if (!m_container)
        return;
    // Reading a provider below can set off one of the page's own listeners and land here again.
    // The nested call only leaves a mark and returns, and the outer call then makes another pass.
    // A change in the middle of a pass therefore costs one more pass instead of a recursion, and
    // `changed` is emitted at most once for all of them.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    Rows rows;
    do {
        m_refreshAgain = false;
        try {
            const Ref pageRef = ref();
            const auto current = session();
            rows.showDuressCode = settingApplies(pageRef, showDuressCodeProvider);
            rows.showCurrentCountry = settingApplies(pageRef, showCurrentCountryProvider);
            rows.hasDuressCode = !SafetyUtils::getDuressCode(pageRef).isEmpty();
            rows.phoneNumber = current->getSafetyPhoneNumber();
            const CountryModel phoneCountry = phoneCountryShown(pageRef, *current);
            rows.phoneCountryName = phoneCountry.name;
            // The calling code is held without its plus sign: the fallback country's "1" is shown
            // as "+1".
            rows.phonePrefix = u"+"_s + phoneCountry.phone;
            const auto emergency = emergencyCountryShown(pageRef, *current);
            rows.emergencyCountryName = emergency ? emergency->name : QString();
        } catch (...) {
            Log::e(u"SafetySetting"_s, u"Cannot read the safety settings"_s, std::current_exception());
        }
    } while (m_refreshAgain);
    m_refreshing = false;
    // Many notifications leave the visible values as they were; stopping here spares QML a
    // needless update.
    if (rows == m_rows)
        return;
    // Stored before the signal, so handlers that read the properties already get the new values.
    m_rows = std::move(rows);
    emit changed();
}

void SafetySettingPageState::opened()
{
    if (m_opened || !m_container)
        return;
    // Set before any work starts, so a repeated call neither guards the page twice nor asks for
    // the permissions again.
    m_opened = true;
    // The hook is held by the router and may outlive the page, so it gets a weak pointer and its
    // own copy of the `Ref` instead of `this`.
    QPointer<SafetySettingPageState> self(this);
    Ref pageRef = ref();
    m_entryId = guardTopPage(*m_container, [self, pageRef]() { return safetySettingMayPop(self, pageRef); });
    spawn(safetySettingsFirstFrame(ref(), m_countryAtFirstBuild));
}

void SafetySettingPageState::tapDuressCode()
{
    if (m_container)
        spawn(tapDuressCodeRow(ref()));
}

void SafetySettingPageState::savePhoneNumber(const QString& text)
{
    if (m_container)
        spawn(session()->setSafetyPhoneNumber(text));
}

QString SafetySettingPageState::countryDisplayName(const QString& name, const QString& localeName) const
{
    if (name.isEmpty())
        return name;
    try {
        // A name missing from the list, or a list that cannot be read, falls through to the name
        // as given, so the row still shows something.
        if (const auto country = countryNamed(name))
            return safety::countryDisplayName(*country, localeName);
    } catch (...) {
        Log::e(u"SafetySetting"_s, u"Cannot read the country list"_s, std::current_exception());
    }
    return name;
}

void SafetySettingPageState::tapPhoneCountry()
{
    if (!m_container)
        return;
    // Both country rows open the same picker route; the type string and the calling-code flag tell
    // it which row it serves.
    const QVariantMap extra = safetyCountryPickerExtra(phoneCountryName(), true, u"safety_phone"_s);
    spawn(pushSafetySettingRoute(ref(), kSelectCountryRoute, extra));
}

void SafetySettingPageState::tapEmergencyCountry()
{
    if (!m_container)
        return;
    const QVariantMap extra = safetyCountryPickerExtra(emergencyCountryName(), false, u"emergency_location"_s);
    spawn(pushSafetySettingRoute(ref(), kSelectCountryRoute, extra));
}

SafetySettingDuressCodePageState::SafetySettingDuressCodePageState(QObject* parent)
    : SafetySettingDuressCodePageState(qmlProviderContainer(), parent)
{
}

SafetySettingDuressCodePageState::SafetySettingDuressCodePageState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
}

void SafetySettingDuressCodePageState::setCode(const QVariant& code)
{
    m_codeValue = code;
    // A value that holds no secret text leaves `m_chosen` empty, which makes this the choosing
    // step. Otherwise the revealed code is kept, and the page becomes the confirming step.
    m_chosen = code.canConvert<router::SecretText>() ? std::optional(revealedCode(code)) : std::nullopt;
    emit codeChanged();
}

bool SafetySettingDuressCodePageState::isValid(const QString& entry) const
{
    if (entry.size() != kDuressCodeLength)
        return false;
    // While choosing, the length alone decides. While confirming "4711", the entry "4711" passes,
    // and "4712" and "471" do not.
    return !m_chosen || entry == *m_chosen;
}

QString SafetySettingDuressCodePageState::validate(const QString& entry) const
{
    // The message waits for a full-length entry: with "4711" chosen, "47" is not yet valid but
    // shows no error, while "4712" does.
    if (m_chosen && entry.size() == kDuressCodeLength && entry != *m_chosen)
        return Localization::current().confirmCodeErrorTip();
    return {};
}

void SafetySettingDuressCodePageState::clickContinueBtn(const QString& entry)
{
    if (!m_container || !isValid(entry))
        return;
    Ref ref = m_container->read(screenRefProvider);
    // The first step pushes this same route again with the code in its extras, and only the second
    // step stores it, so a code must be typed twice alike before it takes effect.
    if (m_chosen) {
        spawn(storeDuressCode(ref, entry));
        return;
    }
    QVariantMap extra;
    extra.insert(u"code"_s, entry);
    spawn(pushSafetySettingRoute(ref, kDuressCodeRoute, extra));
}

void SafetySettingDuressCodePageState::clickCancelBtn()
{
    // Cancelling the confirming step closes the choosing step beneath it too, so the member lands
    // on the settings and not on a half-finished entry.
    if (m_container)
        spawn(backToSafetySettings(m_container->read(screenRefProvider)));
}

} // namespace ql::safety
