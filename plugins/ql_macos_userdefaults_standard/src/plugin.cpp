/*
 * Serves the user defaults over a typed message channel. Registration passes a plug-in object to
 * the set-up function, whose handler calls it at each message, whatever the message holds. The
 * plug-in reads the store afresh, keeps the values the channel can carry and prints the others.
 * The handler turns the outcome into a list whose length tells success from failure.
 */
#include "ql_macos_userdefaults_standard/plugin.h"

#include "ql_macos_userdefaults_standard/user_defaults_store.h"
#include "ql_platform_channels/basic_message_channel.h"

#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;
using ql::channels::EncodableList;
using ql::channels::EncodableMap;
using ql::channels::EncodableValue;

namespace ql::plugins {
namespace {

std::optional<EncodableValue> keptValue(const nlohmann::ordered_json& value)
{
    if (value.is_number_integer()) {
        // JSON integers may be stored as unsigned. 9223372036854775807 still fits; one more would
        // turn negative in a qint64, so it is left out.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return EncodableValue::fromInteger(value.get<qint64>());
    }
    if (value.is_string())
        return EncodableValue(QString::fromStdString(value.get<std::string>()));
    if (value.is_boolean())
        return EncodableValue(value.get<bool>());
    return std::nullopt;
}

} // namespace

QString userDefaultsPluginClassName()
{
    return u"QlMacosUserdefaultsStandardPlugin"_s;
}

QString userDefaultsChannelName()
{
    return u"ql_macos_userdefaults_standard.QlMacOsUserDefaultsStandardApi.getStandardUserDefaults"_s;
}

void QlMacOsUserDefaultsStandardApiSetup::setUp(channels::BinaryMessenger* messenger,
                                                std::shared_ptr<QlMacOsUserDefaultsStandardApi> api)
{
    const channels::BasicMessageChannel channel(messenger, userDefaultsChannelName());
    if (!api) {
        channel.setMessageHandler({});
        return;
    }
    // The completion holds its own copy of `reply`, so an implementation may complete after this
    // handler has returned.
    channel.setMessageHandler([api](const EncodableValue&, channels::MessageReply reply) {
        api->getStandardUserDefaults([reply](const UserDefaultsResult& result) {
            if (result.map) {
                // Success is a list of one, [map]; an error is a list of three, [code, message,
                // details], with null in place of an absent message.
                reply(EncodableValue(EncodableList {EncodableValue(*result.map)}));
                return;
            }
            reply(EncodableValue(EncodableList {EncodableValue(result.code),
                                                result.message ? EncodableValue(*result.message) : EncodableValue(),
                                                result.details}));
        });
    });
}

void QlMacosUserdefaultsStandardPlugin::registerWithRegistrar(channels::PluginRegistrar& registrar)
{
    QlMacOsUserDefaultsStandardApiSetup::setUp(registrar.messenger(), std::make_shared<QlMacosUserdefaultsStandardPlugin>());
}

void QlMacosUserdefaultsStandardPlugin::getStandardUserDefaults(std::function<void(const UserDefaultsResult&)> completion)
{
    UserDefaultsResult result;
    // The map is set even when it has no entries, so this implementation completes with success
    // and does so before returning.
    result.map = filteredUserDefaults();
    completion(result);
}

EncodableMap QlMacosUserdefaultsStandardPlugin::filteredUserDefaults()
{
    EncodableMap result;
    for (const auto& [key, value] : UserDefaultsStore::standard().entries()) {
        // The test asks whether a value was kept, not what it is: 0, false and an empty text stay
        // in the map.
        if (auto kept = keptValue(value)) {
            result.emplace_back(EncodableValue(key), std::move(*kept));
            continue;
        }
        const QByteArray line = UserDefaultsStore::describe(value).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        // Standard output may be buffered when it is not a terminal; the flush lets the line
        // appear at once.
        std::fflush(stdout);
    }
    return result;
}

} // namespace ql::plugins
