#pragma once

// Which error content a chat screen shows for a failure, and how an asynchronous value reaches the
// QML of `QLDefaultWhen` (loading, the error content with its retry, or the content).

#include "kernel/providers/async_value.h"

#include <QString>

#include <exception>

namespace ql::sm {

enum class QLGenericErrorKind {
    /// `QLNoConnectivityErrorWidget`: no connection could be made.
    noConnectivity,
    /// `QLTryAgainErrorWidget`: anything else.
    tryAgain,
};

/// A connection problem: the REST library's not-connected failure, or an HTTP client failure of the
/// connection-error kind. Time-outs and refusals are not.
bool isConnectionProblem(const std::exception_ptr& failure);
QLGenericErrorKind genericErrorKind(const std::exception_ptr& failure);
/// "noConnectivity" or "tryAgain" (QML's `QLGenericErrorWidget.errorKind`); empty text for no failure.
QString genericErrorKindName(const std::exception_ptr& failure);

/// An asynchronous value as `QLDefaultWhen` takes it: `loading`, and `errorKind` (empty unless it failed).
struct QLAsyncViewState {
    bool loading = false;
    QString errorKind;
    friend bool operator==(const QLAsyncViewState&, const QLAsyncViewState&) = default;
};

template<typename T>
QLAsyncViewState asyncViewState(const AsyncValue<T>& value)
{
    if (value.isLoading())
        return {true, QString()};
    if (value.hasError())
        return {false, genericErrorKindName(value.error())};
    return {};
}

} // namespace ql::sm
