#pragma once

#include <QString>

#include <optional>
#include <string>

namespace ql {

class Preferences;

/// Diagnostic times of start-up and lifecycle that survive restarts in the preferences store. The start-up
/// sets the first two fields; the others are carried over as read. Every field is optional.
struct BackgroundParameters {
    std::optional<qint64> lastAppStartInMainBase;
    std::optional<QString> appLifeCycleState;
    std::optional<qint64> lastSetupEncryptionErrorSuchAsDeviceLockedMillis;
    std::optional<bool> lastEncryptionErrorState;
    std::optional<bool> lastBoxErrorState;
    std::optional<bool> lastSessionInitErrorState;
    std::optional<qint64> lastBoxOpeningErrorMillis;
    std::optional<QString> lastBoxOpeningErrorString;
    std::optional<qint64> lastBoxOpeningSuccessMillis;
    std::optional<qint64> lastSessionInitSuccessMillis;
    std::optional<qint64> lastResumedMillis;
    std::optional<qint64> lastPausedMillis;
    std::optional<qint64> lastDetachedMillis;
    std::optional<qint64> lastOnLocationSuccessMillis;
    std::optional<qint64> lastOnHttpMillis;

    /// The preferences key of the stored record.
    static QString preferencesKey();

    bool operator==(const BackgroundParameters&) const = default;
    bool isEmpty() const { return *this == BackgroundParameters {}; }

    /// Reads a JSON object text; absent keys stay absent and any number of an integer field is truncated.
    /// Throws `FormatException` for text that is not JSON, `TypeError` for a non-object or a wrong-typed member.
    static BackgroundParameters fromJson(const std::string& text);
    /// The JSON object with all fifteen keys in field order, absent fields as null.
    std::string toJson() const;
    /// "BackgroundParameters(lastAppStartInMainBase: …, …)".
    QString toString() const;
};

/// The stored record; the empty record when nothing is stored or the stored text cannot be read (logged).
BackgroundParameters getBackgroundParametersFromSharedPreferences(Preferences& preferences);
/// Stores the record's JSON text; a failure is logged.
void saveToSharedPreferences(Preferences& preferences, const BackgroundParameters& parameters);

/// The start-up's use, once per process: reads the record, stores it again with the start time and
/// "startedFromMainBase", and tells whether this is the first launch (nothing usable was stored).
bool recordAppStart(Preferences& preferences, qint64 processStartMsSinceEpoch);

} // namespace ql
