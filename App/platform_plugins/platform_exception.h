#pragma once

#include "kernel/errors.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace ql::platform_plugins {

/// A failure reported by the native side of a channel (or by the channel itself): a code, a message
/// (text or none) and details (any value or none).
class PlatformException : public ql::Exception {
public:
    PlatformException(QString code, std::optional<QString> message = std::nullopt, QVariant details = {});

    const QString& code() const { return m_code; }
    const std::optional<QString>& message() const { return m_message; }
    const QVariant& details() const { return m_details; }

private:
    QString m_code;
    std::optional<QString> m_message;
    QVariant m_details;
};

/// A method call that no handler implements (the empty reply).
class MissingPluginException : public PlatformException {
public:
    MissingPluginException(const QString& method, const QString& channel);
};

} // namespace ql::platform_plugins
