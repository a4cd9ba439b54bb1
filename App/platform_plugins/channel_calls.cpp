/*
 * Turns callback-style channel calls into coroutines and codec values into QVariants. Both call
 * functions start their operation inside a CallbackAwaiter, which suspends the caller's task until
 * the callback delivers the reply. The messenger kept here is the fallback for classes of this
 * layer that are given none, so it has to be set before they look it up.
 */
#include "platform_plugins/channel_calls.h"

namespace ql::platform_plugins {
namespace {

// A plain pointer that is not deleted here: whoever sets it keeps the messenger alive while it is
// in use.
channels::BinaryMessenger* g_messenger = nullptr;

template<typename T>
QVariant listOf(const std::vector<T>& values)
{
    return QVariant::fromValue(QList<T>(values.begin(), values.end()));
}

} // namespace

channels::BinaryMessenger* defaultMessenger()
{
    return g_messenger;
}

void setDefaultMessenger(channels::BinaryMessenger* messenger)
{
    g_messenger = messenger;
}

QCoro::Task<std::optional<channels::EncodableValue>> sendMessage(channels::BasicMessageChannel channel,
                                                                 channels::EncodableValue message)
{
    using Reply = std::optional<channels::EncodableValue>;
    // Capturing by reference works because the lambda runs while this coroutine is suspended and
    // its frame holds the by-value parameters. The awaiter sits in the same frame, so the callback
    // can still store the reply in it later.
    co_return co_await CallbackAwaiter<Reply>([&](std::function<void(Reply)> done) {
        channel.send(message, [done = std::move(done)](const Reply& reply) { done(reply); });
    });
}

QCoro::Task<channels::MethodResponse> invokeMethod(channels::MethodChannel channel, QString method,
                                                   channels::EncodableValue arguments)
{
    co_return co_await CallbackAwaiter<channels::MethodResponse>([&](std::function<void(channels::MethodResponse)> done) {
        channel.invokeMethod(method, arguments,
                             [done = std::move(done)](const channels::MethodResponse& response) { done(response); });
    });
}

QVariant toVariant(const channels::EncodableValue& value)
{
    using namespace channels;
    const EncodableVariant& v = value.variant();
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    if (const auto* i = std::get_if<qint32>(&v))
        return int(*i);
    if (const auto* l = std::get_if<qint64>(&v))
        return qlonglong(*l);
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* bytes = std::get_if<QByteArray>(&v))
        return *bytes;
    if (const auto* a = std::get_if<std::vector<qint32>>(&v))
        return listOf(*a);
    if (const auto* a = std::get_if<std::vector<qint64>>(&v))
        return listOf(*a);
    if (const auto* a = std::get_if<std::vector<double>>(&v))
        return listOf(*a);
    if (const auto* a = std::get_if<std::vector<float>>(&v))
        return listOf(*a);
    if (const auto* list = std::get_if<EncodableList>(&v)) {
        QVariantList out;
        out.reserve(qsizetype(list->size()));
        for (const EncodableValue& item : *list)
            out.append(toVariant(item));
        return out;
    }
    if (const auto* map = std::get_if<EncodableMap>(&v)) {
        QVariantMap out;
        // Keys are flattened to text, so the integer 1 and the text "1" share the entry "1", and
        // the one visited later replaces the other.
        for (const auto& [key, item] : *map)
            out.insert(toVariant(key).toString(), toVariant(item));
        return out;
    }
    // A null value matches no branch above and becomes an invalid QVariant.
    return {};
}

} // namespace ql::platform_plugins
