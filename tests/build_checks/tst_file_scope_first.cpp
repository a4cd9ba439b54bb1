// With tst_file_scope_second.cpp: each test file of a bundled program is a scope of its own in the object its
// folder's tests are compiled in. Both files define helpers of the same names, and each reaches its own.

#include <QTest>

// The second file checks that the two files are compiled in one object: macros reach the next file.
#define QL_FILE_SCOPE_FIRST_FILE_SEEN

namespace first_file_names {
inline QString label(int)
{
    return QStringLiteral("first");
}
} // namespace first_file_names

namespace QL_FILE_SCOPE {

using namespace first_file_names;

namespace {
QString origin()
{
    return QStringLiteral("first");
}

QString kind(int)
{
    return QStringLiteral("first");
}
} // namespace

class TestFileScopeFirst : public QObject {
    Q_OBJECT

private slots:
    void callsItsOwnHelpers()
    {
        QCOMPARE(origin(), u"first");
        QCOMPARE(kind(1), u"first");
        QCOMPARE(label(1), u"first");
    }
};

#include "tst_file_scope_first.moc"

} // namespace QL_FILE_SCOPE

QTEST_APPLESS_MAIN(QL_FILE_SCOPE::TestFileScopeFirst)
