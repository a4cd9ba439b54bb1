/*
 * Keeps a small diagnostic record as JSON text in the preferences store. One field list,
 * forEachField, drives reading, writing and printing, and overloads and templates pick the
 * conversion for each field's type. recordAppStart loads the stored record, changes two fields and
 * saves it whole, so the other values survive. Parse errors are thrown by fromJson and caught by
 * the loading function, which logs them and hands back an empty record, so that a damaged text
 * does not stop the start-up.
 */
#include "utils/background_parameters.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "platform/preferences/preferences.h"
#include "ql_logging/log.h"

#include <QStringList>

#include <cmath>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ql {
namespace {

using Json = nlohmann::ordered_json;

// The three overloads are chosen by the field's type. A null counts as absent and leaves the field
// untouched, which matches what toJsonValue writes.
void read(const Json& object, const char* key, std::optional<qint64>& field)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return;
    if (it->is_number_integer()) {
        field = it->get<qint64>();
        return;
    }
    if (it->is_number_float()) {
        // The fraction is cut toward zero: 12.9 gives 12 and -12.9 gives -12. The range test must
        // come before the cast, which is undefined for a value that does not fit.
        const double value = std::trunc(it->get<double>());
        // Beyond this a double no longer converts to a 64-bit integer.
        if (!std::isfinite(value) || std::abs(value) >= 9.2e18)
            throw TypeError(std::string("Out of range integer for ") + key);
        field = static_cast<qint64>(value);
        return;
    }
    throw TypeError(std::string("Expected an integer for ") + key);
}

// There is no conversion from numbers: a stored 1 throws instead of counting as true.
void read(const Json& object, const char* key, std::optional<bool>& field)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return;
    if (!it->is_boolean())
        throw TypeError(std::string("Expected a Boolean for ") + key);
    field = it->get<bool>();
}

void read(const Json& object, const char* key, std::optional<QString>& field)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return;
    if (!it->is_string())
        throw TypeError(std::string("Expected a text for ") + key);
    field = QString::fromStdString(it->get<std::string>());
}

// Absent fields become null instead of being left out, and read() turns null back into absent, so
// a saved record loads as an equal one.
template<class T>
Json toJsonValue(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

template<class T>
QString toText(const std::optional<T>& value)
{
    if (!value)
        return u"null"_s;
    // bool needs its own branch, because QString::number would print it as 1 or 0.
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else if constexpr (std::is_same_v<T, bool>)
        return *value ? u"true"_s : u"false"_s;
    else
        return QString::number(*value);
}

// Applies `f(name, field)` to every field in order.
template<class Record, class F>
void forEachField(Record& r, F&& f)
{
    // These names are the stored JSON keys, so renaming one drops the value already saved under
    // it. A new member must be added here too; otherwise it takes part in the comparison but is
    // neither saved nor printed. `Record` is deduced, so the list serves both the record being
    // filled and the const one being written.
    f("lastAppStartInMainBase", r.lastAppStartInMainBase);
    f("appLifeCycleState", r.appLifeCycleState);
    f("lastSetupEncryptionErrorSuchAsDeviceLockedMillis", r.lastSetupEncryptionErrorSuchAsDeviceLockedMillis);
    f("lastEncryptionErrorState", r.lastEncryptionErrorState);
    f("lastBoxErrorState", r.lastBoxErrorState);
    f("lastSessionInitErrorState", r.lastSessionInitErrorState);
    f("lastBoxOpeningErrorMillis", r.lastBoxOpeningErrorMillis);
    f("lastBoxOpeningErrorString", r.lastBoxOpeningErrorString);
    f("lastBoxOpeningSuccessMillis", r.lastBoxOpeningSuccessMillis);
    f("lastSessionInitSuccessMillis", r.lastSessionInitSuccessMillis);
    f("lastResumedMillis", r.lastResumedMillis);
    f("lastPausedMillis", r.lastPausedMillis);
    f("lastDetachedMillis", r.lastDetachedMillis);
    f("lastOnLocationSuccessMillis", r.lastOnLocationSuccessMillis);
    f("lastOnHttpMillis", r.lastOnHttpMillis);
}

QString tag()
{
    return u"BackgroundParameters"_s;
}

} // namespace

QString BackgroundParameters::preferencesKey()
{
    // With a different text here the stored record would no longer be found and the next start
    // would count as a first launch.
    return u"keyBackgroundDatabaseOperationsStateJson"_s;
}

BackgroundParameters BackgroundParameters::fromJson(const std::string& text)
{
    const std::optional<Json> parsed = ql::json::tryParse(QByteArrayView(text.data(), qsizetype(text.size())));
    if (!parsed)
        throw FormatException("Not JSON");
    const Json& json = *parsed;
    if (!json.is_object())
        throw TypeError("Expected a JSON object");
    BackgroundParameters record;
    // A wrong-typed member throws out of the loop, and the partly filled record is lost with it.
    // Keys outside the list are ignored and so disappear with the next save.
    forEachField(record, [&](const char* name, auto& field) { read(json, name, field); });
    return record;
}

std::string BackgroundParameters::toJson() const
{
    // ordered_json keeps the order of insertion, so the output follows the field list and not the
    // alphabet.
    Json json = Json::object();
    forEachField(*this, [&](const char* name, const auto& field) { json[name] = toJsonValue(field); });
    return json.dump();
}

QString BackgroundParameters::toString() const
{
    QStringList fields;
    forEachField(*this, [&](const char* name, const auto& field) { fields << QLatin1String(name) + u": "_s + toText(field); });
    return u"BackgroundParameters("_s + fields.join(u", "_s) + u')';
}

BackgroundParameters getBackgroundParametersFromSharedPreferences(Preferences& preferences)
{
    const std::optional<QString> text = preferences.getString(BackgroundParameters::preferencesKey());
    if (!text)
        return {};
    // One bad member costs the whole record: the caller gets an empty one, not the fields read
    // before the error.
    try {
        return BackgroundParameters::fromJson(text->toStdString());
    } catch (const std::exception& failure) {
        Log::w(tag(), u"Error retrieving from sharedPreferences: "_s + QString::fromUtf8(failure.what()) + u'}',
               std::current_exception());
        return {};
    }
}

// Building the JSON text is inside the try as well, so a failure there is also only logged and the
// caller learns nothing of it.
void saveToSharedPreferences(Preferences& preferences, const BackgroundParameters& parameters)
{
    try {
        preferences.setString(BackgroundParameters::preferencesKey(), QString::fromStdString(parameters.toJson()));
    } catch (const std::exception& failure) {
        Log::w(tag(), u"Error logging to sharedPreferences: "_s + QString::fromUtf8(failure.what()) + u'}',
               std::current_exception());
    }
}

bool recordAppStart(Preferences& preferences, qint64 processStartMsSinceEpoch)
{
    BackgroundParameters parameters = getBackgroundParametersFromSharedPreferences(preferences);
    // Must be asked before the two fields are set, since the record is never empty afterwards. An
    // unreadable stored text also arrives here as empty, counts as a first launch and is then
    // overwritten.
    const bool firstLaunch = parameters.isEmpty();
    if (firstLaunch)
        Log::i(u"AppStartup"_s, u"First install"_s);
    // Only these two values change in the loaded record; starting from a fresh one would erase the
    // rest on saving.
    parameters.lastAppStartInMainBase = processStartMsSinceEpoch;
    parameters.appLifeCycleState = u"startedFromMainBase"_s;
    saveToSharedPreferences(preferences, parameters);
    return firstLaunch;
}

} // namespace ql
