#pragma once

#include <QString>
#include <QTemporaryDir>

namespace ql::test {

/// A fresh HOME and XDG folders for one test (or one test function): files the code writes under the
/// application-support folder land here and can be inspected. The previous environment comes back when
/// the object goes.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    /// QStandardPaths::AppDataLocation inside this home.
    QString appDataPath() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
};

} // namespace ql::test
