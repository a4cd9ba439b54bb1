/*
 * Stores downloaded bytes in one private sub-folder per owner, and hands a file to the desktop
 * only after checking where it lies and what type it is. The first `folder()` call of a run
 * empties the tree, remembered in one process-wide flag. `write` gets the folder itself, whereas a
 * caller on another thread gets it beforehand and passes it to `writeIn`. Opening resolves the
 * path and compares it with that same root.
 */
#include "ui/mobile/alert/components/private_downloads.h"

#include "kernel/async/off_thread.h"
#include "kernel/errors.h"
#include "kernel/private_files.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/url_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ql::alerts {
namespace {

const QString kTag = u"PrivateDownloads"_s;

// Returned by reference so that folder() and resetForTest() change the same flag. It has no lock,
// so folder() must not run on several threads at once.
bool& emptiedThisRun()
{
    static bool emptied = false;
    return emptied;
}

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c.unicode() == 0x7f;
}

// The owner becomes one path segment: ".." or "a/b" would lead to another folder, and an empty
// owner would put the file directly in the shared root.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\')
           && std::none_of(name.cbegin(), name.cend(), isControl);
}

// Types that run something or show active content when opened.
bool isActiveType(const QMimeType& type)
{
    static const QStringList active {
        u"application/x-executable"_s,
        u"application/x-sharedlib"_s,
        u"application/x-desktop"_s,
        u"application/x-shellscript"_s,
        u"application/x-ms-dos-executable"_s,
        u"text/html"_s,
        u"application/xhtml+xml"_s,
        u"image/svg+xml"_s,
        u"application/javascript"_s,
        u"application/x-perl"_s,
        u"text/x-python"_s,
        u"application/x-java-archive"_s,
        u"application/vnd.appimage"_s,
    };
    // inherits() also follows parent types, so a type derived from a listed one counts as active
    // too.
    for (const QString& name : active) {
        if (type.inherits(name))
            return true;
    }
    return false;
}

} // namespace

QString PrivateDownloads::folder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/temporary"_s;
    // Emptying again later in the run would delete files whose paths have already been given out.
    if (!emptiedThisRun()) {
        // Like a temporary folder, it starts each run empty.
        QDir(path).removeRecursively();
        emptiedThisRun() = true;
    }
    if (!makePrivateFolder(path))
        throw Exception("Cannot create the private temporary folder");
    return path;
}

QString PrivateDownloads::safeFileName(const QString& name)
{
    QString last = name.section(u'/', -1).section(u'\\', -1);
    // Must precede the dot test: two dots with a line break between them become ".." only once the
    // break is removed.
    last.removeIf(isControl);
    if (last.isEmpty() || last == u"."_s || last == u".."_s)
        return u"attachment"_s;
    return last;
}

QString PrivateDownloads::write(const QString& owner, const QString& name, const QByteArray& bytes)
{
    // Checked here as well as in writeIn, so that a bad owner is refused before folder() creates
    // or empties anything.
    if (!isPlainName(owner))
        throw ArgumentError("A download's owner id is not a plain name", "owner", owner.toStdString());
    return writeIn(folder(), owner, name, bytes);
}

QString PrivateDownloads::writeIn(const QString& folder, const QString& owner, const QString& name, const QByteArray& bytes)
{
    if (!isPlainName(owner))
        throw ArgumentError("A download's owner id is not a plain name", "owner", owner.toStdString());
    const QString subfolder = folder + u'/' + owner;
    if (!makePrivateFolder(subfolder))
        throw Exception("Cannot create a download folder");
    const QString path = subfolder + u'/' + safeFileName(name);
    // Unbuffered: Qt commits a buffered save whose write failed (a full disk) as an empty file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Exception("Cannot write a downloaded file: " + file.errorString().toStdString());
    // Set before the content is written, so the bytes go into a file that only the owner can read.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    noteBodyBuffer(bytes.size());
    // The result is not looked at here: after a write error commit() fails, and an earlier file of
    // that name stays as it was.
    file.write(bytes);
    if (!file.commit())
        throw Exception("Cannot write a downloaded file: " + file.errorString().toStdString());
    return path;
}

void PrivateDownloads::resetForTest()
{
    emptiedThisRun() = false;
}

bool PrivateFileOpener::isOpenableType(const QString& mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    // Has to come before the lists below: an SVG would pass as "image/", and a shell script as a
    // kind of plain text.
    if (!type.isValid() || isActiveType(type))
        return false;
    static const QStringList families {u"image/"_s, u"audio/"_s, u"video/"_s};
    for (const QString& family : families) {
        if (type.name().startsWith(family))
            return true;
    }
    static const QStringList documents {
        u"text/plain"_s,
        u"application/pdf"_s,
        u"application/rtf"_s,
        u"application/msword"_s,
        u"application/vnd.ms-excel"_s,
        u"application/vnd.ms-powerpoint"_s,
        u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s,
        u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s,
        u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s,
        u"application/vnd.oasis.opendocument.text"_s,
        u"application/vnd.oasis.opendocument.spreadsheet"_s,
        u"application/vnd.oasis.opendocument.presentation"_s,
    };
    for (const QString& document : documents) {
        // Derived types pass as well, so a CSV file is accepted as plain text.
        if (type.inherits(document))
            return true;
    }
    return false;
}

bool PrivateFileOpener::open(const QString& path)
{
    const QFileInfo info(path);
    const QString root = QFileInfo(PrivateDownloads::folder()).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    // The canonical path has links and ".." resolved and is empty for a missing file. The added
    // slash keeps out a sibling such as "temporary2", which also starts with the root's name.
    if (info.isSymLink() || !info.isFile() || canonical.isEmpty() || !canonical.startsWith(root + u'/')) {
        Log::w(kTag, u"Not opening a file outside the downloads folder"_s);
        return false;
    }
    const QMimeDatabase types;
    // A file named "photo.png" that holds HTML is caught by its content, and a text file named
    // "page.html" by its name. The rich-text pages kept in this folder are therefore refused too.
    const QMimeType byNameAndContent = types.mimeTypeForFile(canonical, QMimeDatabase::MatchDefault);
    const QMimeType byName = types.mimeTypeForFile(canonical, QMimeDatabase::MatchExtension);
    const QMimeType byContent = types.mimeTypeForFile(canonical, QMimeDatabase::MatchContent);
    // The desktop may pick the application by either; each must be harmless.
    for (const QMimeType& type : {byNameAndContent, byName, byContent}) {
        if (isActiveType(type)) {
            Log::w(kTag, u"Not opening a downloaded file of type "_s + type.name());
            return false;
        }
    }
    // Not being active is not enough: an unknown type gets through the loop above and is stopped
    // here.
    if (!isOpenableType(byNameAndContent.name())) {
        Log::w(kTag, u"Not opening a downloaded file of type "_s + byNameAndContent.name());
        return false;
    }
    ui::UrlLauncher& launcher = m_launcher ? *m_launcher : ui::UrlLauncher::instance();
    // Launches the resolved path that was checked, not the one passed in.
    return launcher.launch(QUrl::fromLocalFile(canonical));
}

} // namespace ql::alerts
