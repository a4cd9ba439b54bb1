#pragma once

#include <QObject>
#include <QString>

namespace ql {

/// Loads one of the program's own plug-ins (the parts over Qt Multimedia and Qt Positioning) at its first
/// use, so that the start maps none of those libraries. `name` is the module's base name
/// ("ql_audio_plugin"): it is looked for beside the program, then in `../lib/quillorane` of it, and in
/// builds with tests in the build tree's program folder. The plug-in stays loaded; a second call gives
/// the same instance. Null, with a warning, when no file of that name loads.
QObject* loadOwnPlugin(const QString& name);

/// The plug-in's instance as `Interface` (declared with Q_DECLARE_INTERFACE), or null.
template<class Interface>
Interface* loadOwnPlugin(const QString& name)
{
    return qobject_cast<Interface*>(loadOwnPlugin(name));
}

} // namespace ql
