#pragma once

#include "ql_macos_permission_handler/permission_environment.h"

#include <QString>

namespace ql::plugins {

/// The user's answers to permission prompts, kept in a small JSON file ({"camera": 3, "microphone": 2}).
class PermissionStore {
public:
    static QString defaultPath();

    explicit PermissionStore(QString path) : m_path(std::move(path)) {}

    /// The kept answer (Denied or Authorized), or NotDetermined.
    int status(MediaType type) const;
    void setStatus(MediaType type, int status);

private:
    QString m_path;
};

} // namespace ql::plugins
