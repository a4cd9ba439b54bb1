#pragma once

#include "ql_macos_userdefaults_standard/user_defaults_store.h"
#include "ql_platform_channels/binary_messenger.h"

#include <QString>

#include <optional>

namespace ql::host {

/// Every entry of the store as one line "key: value", in the store's order, without a final newline;
/// none when the store is empty.
std::optional<QString> getAllUserDefaults(const plugins::UserDefaultsStore& store);

/// The host's own channel "quillorane/userdefaults": "getStandardUserDefaultsString" answers the text
/// of getAllUserDefaults, or the error "UNAVAILABLE" when the store is empty.
void installUserDefaultsChannel(channels::BinaryMessenger* messenger,
                                plugins::UserDefaultsStore store = plugins::UserDefaultsStore::standard());

} // namespace ql::host
