/*
 * Loads the member's alert sounds, offers the choices for each kind and saves a chosen one. A save
 * patches a single preference and then invalidates the sounds provider; the page listens to that
 * provider, so the stored result comes back through recompute() and is not set directly. Two flags
 * cover the wait: one set around the save, one taken from the provider's loading state.
 */
#include "ui/mobile/settings/notification_settings.h"

#include "core/device_management/device_management_providers.h"
#include "domain/repositories/org_settings_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::settings {

namespace {

const QString kSoundsTag = u"NotificationSettingPage"_s;

QCoro::Task<data::NotificationSettingEntity> loadNotificationSettings(Ref ref)
{
    const data::NotificationSettingModel model =
        co_await ref.read(data::orgSettingsRepositoryProvider)->getNotificationSettings();
    // Read after the reply has arrived, so managed values that changed during the request are the
    // ones applied.
    const auto managed = ref.read(device_management::deviceManagementProvider);
    co_return data::NotificationSettingEntity::fromModel(model, managed->prioritySound(), managed->criticalSound());
}

std::optional<ListType> listType(const QString& kind)
{
    if (kind == u"priority"_s)
        return ListType::priority;
    if (kind == u"critical"_s)
        return ListType::critical;
    if (kind == u"nonPriority"_s)
        return ListType::nonPriority;
    // An unknown kind yields no type: choices() then returns an empty list and choose() does
    // nothing.
    return std::nullopt;
}

} // namespace

const FutureProvider<data::NotificationSettingEntity> getNotificationSettingsProvider("getNotificationSettingsProvider",
                                                                                      &loadNotificationSettings);

const QList<Sound>& soundTable()
{
    // Built once on first use and kept for the whole run, so the returned reference stays valid.
    // The order matters, since soundChoices() cuts the list by position.
    static const QList<Sound> table {
        {u"Alarm.wav"_s, u"alarmRing"_s},
        {u"Bulletin.wav"_s, u"bulletinRing"_s},
        {u"Chord.wav"_s, u"chordRing"_s},
        {u"Electronic Alarm.wav"_s, u"electronicRing"_s},
        {u"Ethereal Bells.wav"_s, u"etherealRing"_s},
        {u"Keyboard.wav"_s, u"keyboardRing"_s},
        {u"Memo.wav"_s, u"memo"_s},
        {u"default"_s, u"defaultRing"_s},
        {u"None"_s, u"none"_s},
    };
    return table;
}

QList<Sound> soundChoices(ListType type)
{
    // The table has nine entries, so the first eight drop just "None". The 8 must follow the
    // table's size: with a tenth sound inserted before "default", it would cut off "default" as
    // well.
    return type == ListType::priority ? soundTable() : soundTable().first(8);
}

QString soundLabelKey(const QString& value)
{
    for (const Sound& sound : soundTable()) {
        // The match is exact and case-sensitive: "None" gives the key none, but "none" falls
        // through to defaultRing.
        if (sound.value == value)
            return sound.labelKey;
    }
    return u"defaultRing"_s;
}

QString preferenceName(ListType type)
{
    switch (type) {
    case ListType::priority:
        return u"prioritySound"_s;
    case ListType::nonPriority:
        return u"nonPrioritySound"_s;
    case ListType::critical:
        return u"criticalSound"_s;
    }
    // Reached only for a value outside the enumerators; the cases above cover all three.
    return {};
}

QCoro::Task<void> updateSound(Ref ref, QString preference, QString value, std::function<void(bool)> setUpdating)
{
    setUpdating(true);
    std::exception_ptr failure;
    try {
        json::Json changes = json::Json::object();
        // The body holds just the changed member, for example prioritySound with Memo.wav, so the
        // other sound is not sent.
        changes[preference.toStdString()] = value.toStdString();
        co_await ref.read(data::orgSettingsRepositoryProvider)->patchNotificationSettings(std::move(changes));
        ref.invalidate(getNotificationSettingsProvider);
    } catch (...) {
        // Stored rather than thrown at once, so that the updating flag is lowered on both outcomes
        // before the caller sees the failure.
        failure = std::current_exception();
    }
    setUpdating(false);
    if (failure)
        std::rethrow_exception(failure);
}

NotificationSettingsState::NotificationSettingsState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    follow();
}

NotificationSettingsState::NotificationSettingsState(ProviderContainer& container, QObject* parent)
    : QObject(parent), m_container(&container)
{
    follow();
}

NotificationSettingsState::~NotificationSettingsState() = default;

void NotificationSettingsState::follow()
{
    if (!m_container) {
        Log::w(kSoundsTag, u"No provider container: the sounds are not loaded"_s);
        return;
    }
    try {
        m_subscriptions.push_back(
            m_container->listen(getNotificationSettingsProvider, [this](const auto&, const auto&) { recompute(); }));
    } catch (...) {
        Log::e(kSoundsTag, u"Cannot follow the sounds"_s, std::current_exception());
    }
    recompute();
}

void NotificationSettingsState::recompute()
{
    const AsyncValue<data::NotificationSettingEntity> value = m_container->read(getNotificationSettingsProvider);
    // Combined with m_entity in updating(): a fetch shows as updating only once sounds are there,
    // so the first load does not.
    m_reloading = value.isLoading();
    // The last delivered sounds are kept, so a later fetch without a value leaves the page showing
    // them.
    if (const data::NotificationSettingEntity* entity = value.valueOrNull())
        m_entity = *entity;
    // An error counts as failed only while nothing has been delivered. m_reported limits the log
    // to one entry per page object, however often recompute() runs.
    if (value.hasError() && !m_entity) {
        m_failed = true;
        if (!m_reported) {
            m_reported = true;
            Log::e(u"UncaughtException"_s, u"The alert sounds could not be loaded"_s, value.error());
        }
    }
    Q_EMIT changed();
}

QVariantList NotificationSettingsState::choices(const QString& kind) const
{
    QVariantList list;
    const auto type = listType(kind);
    if (!type)
        return list;
    for (const Sound& sound : soundChoices(*type))
        list.append(QVariantMap {{u"value"_s, sound.value}, {u"labelKey"_s, sound.labelKey}});
    return list;
}

void NotificationSettingsState::choose(const QString& kind, const QString& value)
{
    const auto type = listType(kind);
    if (!m_container || !type)
        return;
    // The save can finish after the page is destroyed; the QPointer is then null and the callback
    // does nothing.
    const QPointer<NotificationSettingsState> self(this);
    auto setUpdating = [self](bool updating) {
        if (self) {
            self->m_updating = updating;
            Q_EMIT self->changed();
        }
    };
    spawn(updateSound(m_container->read(screenRefProvider), preferenceName(*type), value, std::move(setUpdating)));
}

} // namespace ql::settings
