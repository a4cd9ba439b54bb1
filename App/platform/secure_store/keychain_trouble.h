#pragma once

#include "platform_plugins/platform_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

namespace ql {

/// Why the keychain cannot be used, as the session bus tells it.
enum class KeychainTrouble {
    NoSessionBus,    // no session bus to reach a keychain on
    NoSecretService, // a session bus, but nothing provides the Secret Service on it
    NoKeyring,       // the Secret Service has no default keyring (and could not make one)
    Locked,          // the default keyring is locked and was not unlocked
    UnlockRefused,   // the default keyring is locked: its unlock prompt was answered with a refusal
    Other,           // the keyring is there and unlocked; the call failed for another reason
};

/// A keychain call that failed, with the cause found on the session bus. The code is the keychain's
/// error code; the message names the cause, then the keychain's own text.
class KeychainUnavailable : public platform_plugins::PlatformException {
public:
    KeychainUnavailable(KeychainTrouble trouble, QString code, const QString& keychainText);

    KeychainTrouble trouble() const { return m_trouble; }

private:
    KeychainTrouble m_trouble;
};

/// One sentence naming the cause (English: for the log and under the start-up screen's trouble text).
QString keychainTroubleText(KeychainTrouble trouble);

/// The keychain trouble behind `failure`, also when it is nested in another failure; none otherwise.
std::optional<KeychainTrouble> keychainTroubleOf(const std::exception_ptr& failure);

/// What a failed keychain call tells before the bus is asked: the keychain's error code (qtkeychain's
/// numbering), its text and how long the call took.
struct KeychainFailure {
    int error = 0;
    QString text;
    std::chrono::milliseconds took {0};
};

/// Asks the session bus why a keychain call failed: is there a bus, does anything own the Secret Service,
/// has it a default keyring, is that keyring locked. A locked keyring counts as a refused unlock when the
/// desktop's keyring prompter is on the bus (it showed the prompt, which was answered), as merely locked
/// when that prompter can be started but is not there (it could not show a prompt). Where there is no such
/// prompter at all, a call that failed only after `unlockPromptTime` counts as refused. The bus's answers
/// are awaited for at most two seconds each.
QCoro::Task<KeychainTrouble> diagnoseKeychain(KeychainFailure failure);

/// How long a failed call on a locked keyring must have taken to count as a refused unlock, where the
/// keyring service has no prompter of its own on the bus to ask.
constexpr std::chrono::milliseconds unlockPromptTime {1500};

} // namespace ql
