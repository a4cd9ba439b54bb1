// The second half of tst_file_scope_first.cpp's check: compiled after it, in the same object.

#include <QTest>

#if defined(QL_TEST_BUNDLED) && !defined(QL_FILE_SCOPE_FIRST_FILE_SEEN)
#error "tst_file_scope_first.cpp and tst_file_scope_second.cpp must be compiled in one object, in that order"
#endif

namespace QL_FILE_SCOPE {

namespace {
// The first file's helper, name and parameters alike: this compiles only while that one is out of reach.
QString origin()
{
    return QStringLiteral("second");
}

// A call kind(1) would take the first file's kind(int) over this one, and label(1) the label(int) of the
// namespace the first file uses, could they be seen here.
QString kind(qint64)
{
    return QStringLiteral("second");
}

QString label(double)
{
    return QStringLiteral("second");
}
} // namespace

class TestFileScopeSecond : public QObject {
    Q_OBJECT

private slots:
    void callsItsOwnHelpers()
    {
        QCOMPARE(origin(), u"second");
        QCOMPARE(kind(1), u"second");
        QCOMPARE(label(1), u"second");
    }
};

#include "tst_file_scope_second.moc"

} // namespace QL_FILE_SCOPE

QTEST_APPLESS_MAIN(QL_FILE_SCOPE::TestFileScopeSecond)
