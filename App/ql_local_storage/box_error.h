#pragma once

#include "kernel/errors.h"
#include "kernel/private_files.h"

#include <QString>

namespace ql {

/// The failure of the box store, carrying one message text.
class BoxError : public Exception {
public:
    explicit BoxError(const QString& message) : Exception(message.toStdString()) {}
    explicit BoxError(const std::string& message) : Exception(message) {}

    QString message() const { return QString::fromStdString(what()); }
};

/// A box write that found the disk of the box's folder full.
class BoxStorageFull : public BoxError, public StorageFull {
public:
    BoxStorageFull(const QString& message, QString folder) : BoxError(message), StorageFull(std::move(folder)) {}
};

} // namespace ql
