#pragma once

#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_value.h"

#include "kit/file_bytes.h"
#include "kit/task_outcome.h"

#include <QByteArray>
#include <QMetaType>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <memory>

namespace ql::test {

/// The bytes 0, 1, …, 31: a fixed box key.
inline QByteArray fixedKey()
{
    QByteArray key(32, Qt::Uninitialized);
    for (int i = 0; i < 32; ++i)
        key[i] = char(i);
    return key;
}

/// Vectors 0xA0 0xA1 … then counting up per value, so every frame is reproducible.
inline BoxCipher::IvSource countingIvs()
{
    auto next = std::make_shared<int>(0);
    return [next]() {
        QByteArray iv(16, Qt::Uninitialized);
        for (int i = 0; i < 16; ++i)
            iv[i] = char(0xA0 + i + *next);
        ++*next;
        return iv;
    };
}

inline std::shared_ptr<const BoxCipher> fixedCipher(BoxCipher::IvSource ivs = countingIvs())
{
    return std::make_shared<const BoxCipher>(fixedKey(), std::move(ivs));
}

/// Runs the independent Python box decoder; its standard output, or a null array when it failed.
inline QByteArray runDecoder(const QStringList& arguments, QString* errors = nullptr)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                  QStringList {QStringLiteral(QL_TEST_DATA_DIR "/../box_decoder.py")} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace ql::test

Q_DECLARE_METATYPE(ql::BoxValue)
