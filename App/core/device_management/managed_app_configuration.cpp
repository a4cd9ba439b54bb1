/*
 * Copies the managed entries of the user-defaults store into a JSON object, which stays an empty
 * object, not null, without entries.
 */
#include "core/device_management/managed_app_configuration.h"

#include "ql_macos_userdefaults_standard/user_defaults_store.h"

namespace ql::device_management {

QCoro::Task<nlohmann::ordered_json> ManagedFileConfiguration::getManagedConfiguration()
{
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [key, value] : plugins::UserDefaultsStore::standard().managedEntries())
        values[key.toStdString()] = value;
    co_return values;
}

} // namespace ql::device_management
