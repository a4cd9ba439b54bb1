/*
 * Keeps the permission answers as numbers in one JSON object on disk. Nothing is cached: a query
 * reads the file afresh, and a change reads the whole object, replaces one key and writes
 * everything back, so the other device's answer survives. A failed write is only logged, and the
 * caller is not told.
 */
#include "permission_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql::plugins {
namespace {

QString keyOf(MediaType type)
{
    return type == MediaType::Video ? u"camera"_s : u"microphone"_s;
}

QJsonObject read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not a valid JSON object gives an empty object, the same as a missing file.
    return QJsonDocument::fromJson(file.read(64 * 1024)).object();
}

} // namespace

QString PermissionStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/permissions.json"_s;
}

int PermissionStore::status(MediaType type) const
{
    const int kept = read(m_path).value(keyOf(type)).toInt(NotDetermined);
    // Only 2 and 3 are accepted from the file; a 1, a 7 or a text reads as NotDetermined.
    return kept == Denied || kept == Authorized ? kept : int(NotDetermined);
}

void PermissionStore::setStatus(MediaType type, int status)
{
    QJsonObject states = read(m_path);
    states.insert(keyOf(type), status);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning("Cannot create %s; the permission answer is not kept", qPrintable(folder));
        return;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSaveFile writes a temporary file and renames it in commit(), so an interrupted save leaves
    // the old answers whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Cannot write %s; the permission answer is not kept", qPrintable(m_path));
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(states).toJson(QJsonDocument::Compact));
    // An earlier failed write also makes commit() return false, so this check covers both.
    if (!file.commit())
        qWarning("Cannot write %s; the permission answer is not kept", qPrintable(m_path));
}

} // namespace ql::plugins
