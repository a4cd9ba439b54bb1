#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <concepts>

namespace ql {

namespace detail {
template<typename V>
struct DataOf {
    using type = V;
};
template<typename T>
struct DataOf<AsyncValue<T>> {
    using type = T;
};
} // namespace detail

/// Shows one provider to QML: `value` is its data, `loading` is true while a future provider loads, and
/// `errorText` is the text of a held failure. `changed()` is emitted once per change of the provider.
/// The watch listens to the provider for its whole life, so it keeps an auto-dispose provider alive.
class ProviderWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    /// With `convert` turning the provider's data into the QVariant that QML sees.
    template<typename P, typename Convert>
    requires std::invocable<Convert, const typename detail::DataOf<typename P::Value>::type&>
    ProviderWatch(ProviderContainer& container, const P& provider, Convert convert, QObject* parent = nullptr);

    template<typename P>
    ProviderWatch(ProviderContainer& container, const P& provider, QObject* parent = nullptr)
        : ProviderWatch(
            container, provider, [](const auto& data) { return defaultVariant(data); }, parent)
    {
    }

    QVariant value() const { return m_value; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_errorText; }

Q_SIGNALS:
    void changed();

private:
    template<typename D>
    static QVariant defaultVariant(const D& data)
    {
        if constexpr (std::is_same_v<D, std::monostate>)
            return QVariant();
        else
            return QVariant::fromValue(data);
    }

    void update(QVariant value, bool loading, QString errorText);
    void showFailure(std::exception_ptr failure);

    QVariant m_value;
    bool m_loading = false;
    QString m_errorText;
    Subscription m_subscription; // last: unsubscribes before the members above go
};

template<typename P, typename Convert>
requires std::invocable<Convert, const typename detail::DataOf<typename P::Value>::type&>
ProviderWatch::ProviderWatch(ProviderContainer& container, const P& provider, Convert convert, QObject* parent) : QObject(parent)
{
    using V = typename P::Value;
    auto show = [this, convert](const V& current) {
        if constexpr (IsAsyncValue<V>::value) {
            if (current.isLoading())
                update(QVariant(), true, QString());
            else if (current.hasError())
                showFailure(current.error());
            else
                update(convert(*current.valueOrNull()), false, QString());
        } else {
            update(convert(current), false, QString());
        }
    };
    m_subscription = container.listen(provider, [show](const std::optional<V>&, const V& next) { show(next); });
    try {
        show(container.read(provider));
    } catch (...) {
        showFailure(std::current_exception());
    }
}

} // namespace ql
