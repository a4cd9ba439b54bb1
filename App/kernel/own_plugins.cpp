/*
 * Finds a shared library by its base name in a short list of folders, loads it and remembers the
 * outcome per name for the life of the process. The first folder whose file loads wins. Failures
 * met on the way are gathered and logged if no folder delivers an instance.
 */
#include "kernel/own_plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>
#include <QStringList>
#include <QtDebug>

namespace ql {
namespace {

QStringList pluginFolders()
{
    QStringList folders;
    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        folders << programFolder << QDir::cleanPath(programFolder + QStringLiteral("/../lib/quillorane"));
    }
#ifdef QL_OWN_PLUGIN_BUILD_DIR
    // Test programs live elsewhere in the build tree: they find the plug-ins where the program's are built.
    folders << QStringLiteral(QL_OWN_PLUGIN_BUILD_DIR);
#endif
    // The first of two equal folders keeps its place, so a broken file is not tried and reported
    // twice.
    folders.removeDuplicates();
    return folders;
}

} // namespace

QObject* loadOwnPlugin(const QString& name)
{
    static QHash<QString, QObject*> loaded;
    if (const auto found = loaded.constFind(name); found != loaded.constEnd())
        return *found;
    QObject* instance = nullptr;
    QStringList failures;
    const QString fileName = QStringLiteral("lib%1.so").arg(name);
    for (const QString& folder : pluginFolders()) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        // The loader's destructor does not unload the library, so the instance outlives this local
        // object.
        QPluginLoader loader(path);
        instance = loader.instance();
        if (instance)
            break;
        failures << loader.errorString();
    }
    if (!instance)
        qWarning().noquote() << "Plug-in" << name << "did not load:"
                             << (failures.isEmpty() ? QStringLiteral("not found") : failures.join(QStringLiteral("; ")));
    // A null result is remembered too: later calls for that name return null without another
    // search or warning.
    loaded.insert(name, instance);
    return instance;
}

} // namespace ql
