/*
 * Loads the managed values into one JSON object and answers typed reads from it. Loading runs in a
 * fixed order: the managed configuration fills the object, the user-defaults entries are laid over
 * it, the result is logged with masking, and each key is reported to analytics in the background.
 * The reads share that object through find(), which throws until loading has begun and treats null
 * like a missing key. Conversion happens at read time, so a value of the wrong kind shows up only
 * when it is read.
 */
#include "core/device_management/live_device_management.h"

#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "platform_plugins/platform_exception.h"
#include "platform_plugins/ql_macos_user_defaults_standard_api.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_logging/log.h"

#include <QRegularExpression>

#include <limits>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace ql::device_management {
namespace {

const QString kNotLoaded = u"*** please run await configureDeviceManagement()"_s;

QString jsonText(const ordered_json& value)
{
    // A text is returned bare, because dump() would put it in quotes and escape it.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // With the replace handler, invalid UTF-8 becomes replacement characters; the default handler
    // would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

bool isMasked(const QString& key)
{
    // The managed user name is the member's e-mail address: never in a log line, like the secrets.
    return key == u"password" || key == u"username" || key == u"duressCode" || !DeviceManagement::possibleKeys().contains(key);
}

std::string typeErrorText(const QString& key, const char* expected, const ordered_json& value)
{
    return "The managed value \"" + key.toStdString() + "\" is a " + value.type_name() + ", not " + expected;
}

// Booleans and signed or floating numbers keep their kind. Everything else goes through
// toString(), so an unsigned 5 is stored as the text "5", which getIntValue() can still parse.
ordered_json toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString().toStdString();
    }
}

// The key is taken by value because the coroutine can outlive the caller's string. The two calls
// have separate try blocks, so a failed user property does not keep the event from being logged.
QCoro::Task<void> reportItem(QString key)
{
    const QString name = u"mdm_"_s + key;
    try {
        co_await QLAnalytics::setUserProperty(name, u"loaded"_s);
    } catch (...) {
        Log::e(u"analytics error with "_s + key + u' ', QString::fromStdString(describe(std::current_exception())));
    }
    try {
        co_await QLAnalytics::logEvent(name);
    } catch (...) {
        Log::e(u"analytics error with "_s + key + u' ', QString::fromStdString(describe(std::current_exception())));
    }
}

} // namespace

LiveDeviceManagementBase::LiveDeviceManagementBase(Ref ref) : m_ref(std::move(ref)) {}

// The pointer leads into m_values, so it must not be kept across a reload or a merge, both of
// which change that object.
const ordered_json* LiveDeviceManagementBase::find(const QString& key) const
{
    if (!m_values)
        throw Exception(kNotLoaded.toStdString());
    const auto it = m_values->find(key.toStdString());
    if (it == m_values->end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> LiveDeviceManagementBase::getStringValue(const QString& key) const
{
    const ordered_json* value = find(key);
    if (!value)
        return std::nullopt;
    // Fractions are left out: 5 reads as "5" and true as "true", but 1.5 throws.
    if (value->is_string() || value->is_number_integer() || value->is_boolean())
        return jsonText(*value);
    throw TypeError(typeErrorText(key, "a text", *value));
}

std::optional<bool> LiveDeviceManagementBase::getBooleanValue(const QString& key) const
{
    const ordered_json* value = find(key);
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>()).toLower() == u"true";
    // The macOS store hands Booleans over as the numbers 1 and 0.
    if (value->is_number_integer())
        return value->get<std::uint64_t>() != 0;
    throw TypeError(typeErrorText(key, "a Boolean", *value));
}

std::optional<qint64> LiveDeviceManagementBase::getIntValue() const
{
    const ordered_json* value = find(u"pollingIntervalMinutes"_s);
    if (!value)
        return std::nullopt;
    std::optional<qint64> minutes;
    // The unsigned test comes first because is_number_integer() is also true for unsigned numbers.
    // One above the qint64 maximum leaves minutes empty instead of wrapping to a negative number.
    if (value->is_number_unsigned()) {
        if (value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
            minutes = value->get<qint64>();
    } else if (value->is_number_integer()) {
        minutes = value->get<qint64>();
    } else if (value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>());
        // The pattern is stricter than toLongLong(), which ignores surrounding spaces: "+15"
        // passes, while " 15" and "1.5" do not.
        static const QRegularExpression wholeNumber(u"\\A[+-]?[0-9]+\\z"_s);
        bool ok = false;
        const qint64 parsed = wholeNumber.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        // ok stays false when the pattern does not match, and toLongLong() clears it on overflow,
        // so a text of twenty nines throws as well.
        if (!ok)
            throw FormatException(("Invalid radix-10 number: " + text.toStdString()));
        minutes = parsed;
    }
    // Zero or a negative interval would poll without pause.
    if (minutes && *minutes < 1)
        return std::nullopt;
    return minutes;
}

LiveDeviceManagement::LiveDeviceManagement(Ref ref, std::shared_ptr<ManagedAppConfiguration> managed,
                                           channels::BinaryMessenger* messenger)
    : LiveDeviceManagementBase(std::move(ref)), m_managed(std::move(managed)), m_messenger(messenger)
{
}

QCoro::Task<void> LiveDeviceManagement::configureDeviceManagement()
{
    // Set before the first wait: reads made meanwhile find no values instead of throwing, and if
    // the next call fails, nothing of an earlier load remains.
    m_values = ordered_json::object();
    ordered_json managed = co_await m_managed->getManagedConfiguration();
    // An answer that is not an object counts as empty, since the key lookups and the merge below
    // need an object.
    m_values = managed.is_object() ? std::move(managed) : ordered_json::object();
    // Must follow the assignment above, which would otherwise discard the merged user defaults.
    co_await loadValuesConfigurationProfiles();
    Log::d(u"MDM"_s, u"Loaded entries: "_s + loadedEntriesText());
    co_await sendItemsToAnalytics();
}

QCoro::Task<void> LiveDeviceManagement::loadValuesConfigurationProfiles()
{
    QString summary;
    try {
        const QVariantMap defaults =
            co_await platform_plugins::QlMacOsUserDefaultsStandardApi(m_messenger).getStandardUserDefaults();
        int count = 0;
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const QString& key = it.key();
            if (possibleKeys().contains(key)) {
                Log::d(u"mdm"_s, u"adding "_s + key + u" to mdm config "_s);
                // Assigning to a key that is already there replaces its value but keeps its place
                // in the order; a new key goes to the end.
                if (m_values)
                    (*m_values)[key.toStdString()] = toJson(it.value());
                ++count;
            } else {
                Log::d(u"mdm"_s, u"found unexpected "_s + key + u" string,bool or int "_s);
            }
        }
        summary = u"Found %1 with %2 from mdm expected keys"_s.arg(defaults.size()).arg(count);
    } catch (const platform_plugins::PlatformException& failure) {
        summary = u"Failed to get standard userdefaults '"_s + failure.message().value_or(u"null"_s) + u"'."_s;
    } catch (...) {
        summary =
            u"Failed to get standard userdefaults '"_s + QString::fromStdString(describe(std::current_exception())) + u"'."_s;
    }
    Log::d(u"mdm"_s, u"loadValuesConfigurationProfiles: "_s + summary);
}

QCoro::Task<void> LiveDeviceManagement::sendItemsToAnalytics()
{
    if (!m_values)
        co_return;
    for (const auto& [key, value] : m_values->items())
        sendItemToAnalytics(QString::fromStdString(key));
}

void LiveDeviceManagement::sendItemToAnalytics(QString key)
{
    // The task owns its key and nobody awaits it, so reportItem() has to catch its own failures.
    spawn(reportItem(std::move(key)));
}

QString LiveDeviceManagement::loadedEntriesText() const
{
    QString text;
    if (!m_values)
        return text;
    for (const auto& [key, value] : m_values->items()) {
        const QString name = QString::fromStdString(key);
        text += name + u':' + (isMasked(name) ? u"****"_s : jsonText(value)) + u',';
    }
    return text;
}

} // namespace ql::device_management
