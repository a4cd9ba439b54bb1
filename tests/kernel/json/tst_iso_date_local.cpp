/*
 * Checks how ISO texts without a zone become local times on ordinary days and around clock
 * changes. The data slot pairs texts with expected values for the slot it feeds, and a separate
 * slot covers a refused hour. The expected values hold only in a zone that skips 02:00 to 03:00 on
 * 2024-03-31.
 */
#include "kernel/errors.h"
#include "kernel/json/iso_date.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

// Local (zone-less) ISO texts, read in a zone with daylight-saving changes (TZ=Europe/Berlin).
class TestIsoDateLocal : public QObject {
    Q_OBJECT

private slots:
    void localTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate spring(2024, 3, 31);
        const QDate autumn(2024, 10, 27);
        QTest::newRow("ordinary") << u"2024-03-30T02:30:00"_s << QDateTime(spring.addDays(-1), QTime(2, 30), Qt::LocalTime);
        QTest::newRow("before the gap") << u"2024-03-31T01:59:59"_s << QDateTime(spring, QTime(1, 59, 59), Qt::LocalTime);
        // The skipped hour is added: 02:30:00.250 becomes 03:30:00.250, with the fraction kept.
        QTest::newRow("in the gap moves forward")
            << u"2024-03-31T02:30:00.250"_s << QDateTime(spring, QTime(3, 30, 0, 250), Qt::LocalTime);
        QTest::newRow("gap start") << u"2024-03-31T02:00:00"_s << QDateTime(spring, QTime(3, 0), Qt::LocalTime);
        QTest::newRow("after the gap") << u"2024-03-31T03:00:00"_s << QDateTime(spring, QTime(3, 0), Qt::LocalTime);
        QTest::newRow("repeated hour") << u"2024-10-27T02:30:00"_s << QDateTime(autumn, QTime(2, 30), Qt::LocalTime);
    }
    void localTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime read = ql::json::parseIsoDateTime(text);
        QVERIFY(read.isValid());
        // QDateTime equality compares instants, so the time spec needs its own check.
        QCOMPARE(read.timeSpec(), Qt::LocalTime);
        QCOMPARE(read, expected);
    }

    void impossibleTimesStillFail()
    {
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, ql::json::parseIsoDateTime(u"2024-03-31T24:30:00"_s));
    }
};

#include "tst_iso_date_local.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestIsoDateLocal)
