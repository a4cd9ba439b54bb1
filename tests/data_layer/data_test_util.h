#pragma once

// Helpers of the data layer tests: the REST record tests' JSON helpers and fixtures of tests/fixtures/data_layer.

#include "../rest_api/record_test_util.h"

#include <QFile>

namespace ql::test {

/// A fixture file of tests/fixtures/data_layer, its bytes without the final line break.
inline QByteArray dataFixture(const char* name)
{
    QFile file(QStringLiteral(QL_SOURCE_DIR "/tests/fixtures/data_layer/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll().trimmed();
}

} // namespace ql::test
