#include "kernel/private_files.h"

#include <algorithm>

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

bool isPlainFileName(const QString& name)
{
    const bool control =
        std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return !name.isEmpty() && !control && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QStringLiteral(".."));
}

} // namespace ql
