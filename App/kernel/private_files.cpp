#include "kernel/private_files.h"

#include <QDir>
#include <QFile>

namespace ql {

bool makePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString unreadableAsidePath(const QString& path)
{
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-") + QString::number(n);
    return aside;
}

} // namespace ql
