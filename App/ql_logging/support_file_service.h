#pragma once

#include "kernel/clock.h"

#include <QFileInfoList>
#include <QString>

#include <optional>

namespace ql {

/// The member whose name goes into a support archive's name.
struct SupportContact {
    QString firstName;
    QString lastName;
};

/// Diagnostic files of one kind (by file extension) in the application-support folder, and the ZIP
/// archive of them that a member hands to support.
class SupportFileService {
public:
    /// `directory` empty means the application-support folder.
    SupportFileService(QString extension, QString archivePrefix, QString directory = {});

    QString getSupportDirectory() const;

    /// The files directly in the support folder whose path ends in the extension, in listing order.
    QFileInfoList getFiles() const;
    bool hasFiles() const;

    /// "<prefix>_<first name>_<last name>_<yyyy-MM-dd>.zip", or "<prefix>_<yyyy-MM-dd>.zip" without a
    /// contact. The names lose every one of < > : " / \ | ? # *.
    QString archiveName(const std::optional<SupportContact>& contact, QDate today) const;

    /// Writes the archive of getFiles() into `destinationFolder` (replacing a file of that name) and
    /// returns its path. Each file goes in under its bare name; one that cannot be read is logged and
    /// left out. Failing to create or write the archive throws ql::Exception.
    QString zipFiles(std::optional<SupportContact> contact, QString destinationFolder,
                     const Clock& clock = Clock::system()) const;

private:
    QString m_extension;
    QString m_archivePrefix;
    QString m_directory;
};

} // namespace ql
