#pragma once

#include "kernel/errors.h"

#include <QString>

namespace ql {

/// The failure of the box store, carrying one message text.
class BoxError : public Exception {
public:
    explicit BoxError(const QString& message) : Exception(message.toStdString()) {}
    explicit BoxError(const std::string& message) : Exception(message) {}

    QString message() const { return QString::fromStdString(what()); }
};

} // namespace ql
