#pragma once

#include <QString>

namespace ql {

// The member's files are private: folders 0700, files 0600.

/// Creates `folder` and its parents if needed and makes it 0700. False when it cannot be created.
bool makePrivateFolder(const QString& folder);

/// True when `name` names a file inside a folder and nothing else: not empty, no "/", "\\" or "..",
/// no control characters. Ids that become file names are checked with it.
bool isPlainFileName(const QString& name);

/// Where an unreadable file is kept aside instead of being deleted: the first free name of
/// "<path>.unreadable", "<path>.unreadable-2", "<path>.unreadable-3", …
QString unreadableAsidePath(const QString& path);

} // namespace ql
