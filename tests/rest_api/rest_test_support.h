#pragma once

// Shared helpers of the REST library tests: the kit's task outcomes, log capture and file helpers, the
// Python decoder.

#include "kit/capture_sink.h"
#include "kit/file_bytes.h"
#include "kit/task_outcome.h"
#include "ql_logging/ql_logger.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <memory>

namespace ql::test {

/// Installs a fresh CaptureSink as the logger's only sink.
inline std::shared_ptr<CaptureSink> captureLog()
{
    QLLogger::resetForTesting();
    auto sink = std::make_shared<CaptureSink>();
    QLLogger::initialize({sink});
    return sink;
}

/// Runs the independent Python decoder of document database files; its output, or a null array.
inline QByteArray runDatabaseDecoder(const QStringList& arguments, QString* errors = nullptr)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                  QStringList {QStringLiteral(QL_SOURCE_DIR "/tests/rest_api/document_db_decoder.py")} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace ql::test
