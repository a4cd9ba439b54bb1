#pragma once

#include "ql_macos_userdefaults_standard/export.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace ql::plugins {

/// The standard user-defaults store on Linux: the user's defaults file overlaid by the system's
/// managed file, whose values win. The managed file is read only when it is a regular file owned by
/// root and writable by nobody else. Nothing is cached: every read looks at the files afresh.
class QL_USERDEFAULTS_EXPORT UserDefaultsStore {
public:
    using Entries = std::vector<std::pair<QString, nlohmann::ordered_json>>;

    /// The fixed path of the managed file.
    static QString systemManagedFilePath();
    /// The user's defaults file, in the user's configuration folder of the application.
    static QString userDefaultsFilePath();

    /// The store of this user and system.
    static UserDefaultsStore standard();

    UserDefaultsStore(QString userFile, QString systemFile);

    /// Every entry, in order: the user file's entries first, a managed value replacing the user's value
    /// in place; managed keys the user file lacks follow.
    Entries entries() const;

    /// The managed file's entries alone, in the file's order; empty when the file is missing, not
    /// trusted (see above) or not a JSON object.
    Entries managedEntries() const;

    /// A value's textual form: a text as it is, containers as indented JSON over several lines,
    /// anything else as JSON.
    static QString describe(const nlohmann::ordered_json& value);

private:
    QString m_userFile;
    QString m_systemFile;
};

} // namespace ql::plugins
