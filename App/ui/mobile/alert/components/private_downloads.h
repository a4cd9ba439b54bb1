#pragma once

#include <QByteArray>
#include <QString>

namespace ql::ui {
class UrlLauncher;
}

namespace ql::alerts {

/// The app's own temporary folder for downloaded files (rich-text pages, attachments the member opens):
/// "temporary" in the cache location, 0700, emptied at its first use in each run. Every alert or
/// attachment gets a sub-folder of its own (0700), so two alerts' files never meet; files are 0600.
class PrivateDownloads {
public:
    /// The folder, created (and emptied once per run) on first use. Throws ql::Exception when it
    /// cannot be made.
    static QString folder();

    /// A downloaded file's name as a plain file name: the last "/" or "\" segment, control characters
    /// removed; "", "." and ".." become "attachment".
    static QString safeFileName(const QString& name);

    /// Writes `bytes` to `<folder>/<owner>/<safe name>` through a save file (an earlier file of that
    /// name is replaced whole) and returns its path. `owner` (an alert or attachment id) must be a
    /// plain name: ql::ArgumentError otherwise, before anything is written.
    static QString write(const QString& owner, const QString& name, const QByteArray& bytes);
    /// `write` into `folder` (the one `folder()` gave): touches no state of the class, so it may run on a
    /// reply-reader thread for a large file.
    static QString writeIn(const QString& folder, const QString& owner, const QString& name, const QByteArray& bytes);

    /// Forgets that the folder was emptied in this run (tests).
    static void resetForTest();
};

/// Opens a downloaded file with the desktop's application for its type, but only a regular file inside
/// the private folder whose type, by name and by content, is a document, image, audio, video or plain
/// text. Anything else (programs, scripts, desktop entries, web pages) is not opened and is logged.
class PrivateFileOpener {
public:
    /// Uses `launcher`, or the launcher in use at each call when none is given.
    explicit PrivateFileOpener(ui::UrlLauncher* launcher = nullptr) : m_launcher(launcher) {}

    /// True when the file was handed to the desktop.
    bool open(const QString& path);

    /// Whether a file's type (a MIME type name) may be opened.
    static bool isOpenableType(const QString& mimeType);

private:
    ui::UrlLauncher* m_launcher;
};

} // namespace ql::alerts
