/*
 * Asks the native side for its user defaults with one message and unpacks the reply envelope. The
 * envelope is a list whose length tells the outcome: one element is the result, two or more are an
 * error's code, message and optional details. A reported failure becomes a PlatformException,
 * while a reply of the wrong shape becomes a TypeError.
 */
#include "platform_plugins/ql_macos_user_defaults_standard_api.h"

#include "platform_plugins/channel_calls.h"
#include "platform_plugins/platform_exception.h"

using namespace Qt::StringLiterals;
using ql::channels::EncodableList;
using ql::channels::EncodableMap;
using ql::channels::EncodableValue;

namespace ql::platform_plugins {

QlMacOsUserDefaultsStandardApi::QlMacOsUserDefaultsStandardApi(channels::BinaryMessenger* messenger)
    : m_messenger(messenger ? messenger : defaultMessenger())
{
}

QCoro::Task<QVariantMap> QlMacOsUserDefaultsStandardApi::getStandardUserDefaults()
{
    const QString name = u"ql_macos_userdefaults_standard.QlMacOsUserDefaultsStandardApi.getStandardUserDefaults"_s;
    std::optional<EncodableValue> reply;
    // Without a messenger the reply stays empty, so that case ends in the same "channel-error" as
    // an unanswered message.
    if (m_messenger)
        reply = co_await sendMessage(channels::BasicMessageChannel(m_messenger, name), EncodableValue());
    if (!reply || reply->isNull())
        throw PlatformException(u"channel-error"_s, u"Unable to establish connection on channel."_s);

    const auto* list = reply->getIf<EncodableList>();
    if (!list || list->empty())
        throw TypeError("the user-defaults reply is not a list of at least one element");
    if (list->size() > 1) {
        const auto* code = (*list)[0].getIf<QString>();
        const auto* message = (*list)[1].getIf<QString>();
        if (!code || (!message && !(*list)[1].isNull()))
            throw TypeError("the user-defaults error reply has no text code or message");
        // A null message stays absent instead of turning into an empty text, and a two-element
        // reply gives a null QVariant as details.
        throw PlatformException(*code, message ? std::optional<QString>(*message) : std::nullopt,
                                list->size() > 2 ? toVariant((*list)[2]) : QVariant());
    }
    const EncodableValue& first = list->front();
    if (first.isNull()) {
        throw PlatformException(u"null-error"_s, u"Host platform returned null value for non-null return value."_s);
    }
    const auto* map = first.getIf<EncodableMap>();
    if (!map)
        throw TypeError("the user-defaults reply does not hold a map");
    // The map is filled locally, so one key that is not text fails the whole call and no partial
    // result gets out.
    QVariantMap defaults;
    for (const auto& [key, value] : *map) {
        const auto* text = key.getIf<QString>();
        if (!text)
            throw TypeError("a user-defaults key is not a text");
        defaults.insert(*text, toVariant(value));
    }
    co_return defaults;
}

} // namespace ql::platform_plugins
