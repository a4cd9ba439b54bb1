/*
 * Answers one method call with a text listing of a user-defaults store. The channel handler turns
 * the optional text into a success or an error reply, and asks the store for its entries anew at
 * each call.
 */
#include "user_defaults_channel.h"

#include "ql_platform_channels/method_channel.h"

using namespace Qt::StringLiterals;

namespace ql::host {

std::optional<QString> getAllUserDefaults(const plugins::UserDefaultsStore& store)
{
    const auto entries = store.entries();
    if (entries.empty())
        return std::nullopt;
    QStringList lines;
    for (const auto& [key, value] : entries)
        lines.append(key + u": "_s + plugins::UserDefaultsStore::describe(value));
    return lines.join(u'\n');
}

void installUserDefaultsChannel(channels::BinaryMessenger* messenger, plugins::UserDefaultsStore store)
{
    // The handler runs after this function has returned, so it holds its own copy of the store
    // object.
    channels::MethodChannel(messenger, u"quillorane/userdefaults"_s)
        .setMethodCallHandler([store](const channels::MethodCall& call, channels::MethodResult result) {
            if (call.method != u"getStandardUserDefaultsString") {
                result.notImplemented();
                return;
            }
            if (const auto text = getAllUserDefaults(store))
                result.success(channels::EncodableValue(*text));
            else
                result.error(u"UNAVAILABLE"_s, u"User Defaults String not available"_s);
        });
}

} // namespace ql::host
