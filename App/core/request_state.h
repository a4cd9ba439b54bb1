#pragma once

#include "kernel/errors.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

namespace ql {

/// How a value type of a request state is named and shown in text forms. Specialise it for types that
/// have neither `typeName()` nor `toString()`.
template<typename T>
struct RequestStateTraits {
    static QString typeName()
    {
        if constexpr (requires { T::typeName(); })
            return T::typeName();
        else
            static_assert(sizeof(T) == 0, "give the type a static typeName() or a RequestStateTraits");
    }
    static QString text(const T& value) { return value.toString(); }
};

template<>
struct RequestStateTraits<QString> {
    static QString typeName() { return QStringLiteral("String"); }
    static QString text(const QString& value) { return value; }
};

template<>
struct RequestStateTraits<bool> {
    static QString typeName() { return QStringLiteral("bool"); }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};

template<typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct RequestStateTraits<T> {
    static QString typeName() { return QStringLiteral("int"); }
    static QString text(T value) { return QString::number(value); }
};

template<>
struct RequestStateTraits<double> {
    static QString typeName() { return QStringLiteral("double"); }
    static QString text(double value) { return QString::number(value); }
};

template<typename T>
struct RequestStateTraits<QList<T>> {
    static QString typeName() { return QStringLiteral("List<") + RequestStateTraits<T>::typeName() + u'>'; }
    static QString text(const QList<T>& values)
    {
        QStringList parts;
        for (const T& value : values)
            parts << RequestStateTraits<T>::text(value);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
};

/// The state of one request a screen started: idle, loading, success with its value, or error with the
/// failure and its stack trace (empty where none was recorded). Errors are equal when they are the same
/// failure object.
template<typename T>
class RequestState {
public:
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Success {
        T value;
        bool operator==(const Success&) const = default;
    };
    struct Error {
        std::exception_ptr error;
        QString stackTrace;
        bool operator==(const Error&) const = default;
    };

    static RequestState idle() { return RequestState(Idle {}); }
    static RequestState loading() { return RequestState(Loading {}); }
    static RequestState success(T value) { return RequestState(Success {std::move(value)}); }
    static RequestState error(std::exception_ptr error, QString stackTrace = {})
    {
        return RequestState(Error {std::move(error), std::move(stackTrace)});
    }

    bool isIdle() const { return std::holds_alternative<Idle>(m_value); }
    bool isLoading() const { return std::holds_alternative<Loading>(m_value); }
    bool isSuccess() const { return std::holds_alternative<Success>(m_value); }
    bool isError() const { return std::holds_alternative<Error>(m_value); }
    /// The value of a success; StateError otherwise.
    const T& value() const
    {
        if (!isSuccess())
            throw StateError("RequestState holds no value");
        return std::get<Success>(m_value).value;
    }
    /// The failure of an error state; StateError otherwise.
    const Error& failure() const
    {
        if (!isError())
            throw StateError("RequestState holds no error");
        return std::get<Error>(m_value);
    }

    /// Calls the callback of the present variant and returns its result.
    template<typename R>
    R when(const std::function<R()>& idle, const std::function<R()>& loading, const std::function<R(const T&)>& success,
           const std::function<R(std::exception_ptr, const QString&)>& error) const
    {
        switch (m_value.index()) {
        case 0:
            return idle();
        case 1:
            return loading();
        case 2:
            return success(std::get<Success>(m_value).value);
        default: {
            const Error& e = std::get<Error>(m_value);
            return error(e.error, e.stackTrace);
        }
        }
    }

    QString toString() const
    {
        const QString prefix = QStringLiteral("RequestState<") + RequestStateTraits<T>::typeName() + u'>';
        switch (m_value.index()) {
        case 0:
            return prefix + QStringLiteral(".idle()");
        case 1:
            return prefix + QStringLiteral(".loading()");
        case 2:
            return prefix + QStringLiteral(".success(value: ") + RequestStateTraits<T>::text(std::get<Success>(m_value).value)
                   + u')';
        default: {
            const Error& e = std::get<Error>(m_value);
            return prefix + QStringLiteral(".error(error: ") + QString::fromStdString(describe(e.error))
                   + QStringLiteral(", stackTrace: ") + e.stackTrace + u')';
        }
        }
    }

    friend bool operator==(const RequestState& a, const RequestState& b) { return a.m_value == b.m_value; }
    friend size_t qHash(const RequestState& state, size_t seed = 0)
    {
        seed = ::qHash(state.m_value.index(), seed);
        if (state.isSuccess())
            seed = qHash(std::get<Success>(state.m_value).value, seed);
        else if (state.isError())
            seed = ::qHash(std::get<Error>(state.m_value).stackTrace, seed);
        return seed;
    }

private:
    explicit RequestState(std::variant<Idle, Loading, Success, Error> value) : m_value(std::move(value)) {}

    std::variant<Idle, Loading, Success, Error> m_value;
};

/// Runs one request for a screen and publishes its state; starts idle.
template<typename T>
class RequestStateNotifier : public Notifier<RequestState<T>> {
public:
    RequestStateNotifier() : Notifier<RequestState<T>>(RequestState<T>::idle()) {}

    /// Sets loading, awaits `request` and yields the final state (success or error); never fails.
    /// The states are published only while the notifier's provider is alive; the caller keeps the
    /// notifier itself alive until the request ends.
    QCoro::Task<RequestState<T>> makeRequest(std::function<QCoro::Task<T>()> request)
    {
        if (this->mounted())
            this->setState(RequestState<T>::loading());
        std::optional<RequestState<T>> result;
        try {
            T value = co_await request();
            result = RequestState<T>::success(std::move(value));
        } catch (...) {
            result = RequestState<T>::error(std::current_exception());
        }
        if (this->mounted())
            this->setState(*result);
        co_return *result;
    }
};

} // namespace ql
