/*
 * Moves the process's home and XDG folders under a temporary directory, so that paths
 * QStandardPaths works out afterwards on Linux land there. The constructor saves the four old
 * values before overwriting them; saved values and variable names share one index.
 */
#include "kit/temp_home.h"

#include <QDir>
#include <QStandardPaths>

namespace ql::test {
namespace {
const char* const kVariables[4] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
}

TempHome::TempHome()
{
    for (int i = 0; i < 4; ++i)
        m_saved[i] = qgetenv(kVariables[i]);
    const QString base = m_dir.path();
    qputenv("HOME", base.toUtf8());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/.cache")).toUtf8());
}

TempHome::~TempHome()
{
    for (int i = 0; i < 4; ++i)
        qputenv(kVariables[i], m_saved[i]);
}

QString TempHome::appDataPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace ql::test
