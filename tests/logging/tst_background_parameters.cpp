/*
 * Checks the launch record, which is kept as one JSON text under a single preferences key.
 * recordAppStart() reads the stored record, reports whether there was none, sets the start time
 * and state, and writes the whole record back; the other tests go through the read and save
 * functions directly or put raw text under the key. All but the unwritable case share one
 * preferences object that is emptied before each test. The logger is not started, so each log line
 * arrives as two Qt warnings, a notice and then the line, and both must be announced before the
 * call.
 */
#include "utils/background_parameters.h"

#include "kernel/errors.h"
#include "platform/preferences/preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

class TestBackgroundParameters : public QObject {
    Q_OBJECT

    ql::Preferences m_preferences;

    // The raw text under the key, without parsing; a missing value reads as an empty string.
    QString stored() const { return m_preferences.getString(ql::BackgroundParameters::preferencesKey()).value_or(QString()); }

private slots:
    void init()
    {
        m_preferences.clear();
        // Hands out the address of a member, so the shared pointer is good for as long as this
        // test object lives.
        ql::Preferences::setShared(&m_preferences);
    }

    void firstAndLaterLaunches()
    {
        QTest::ignoreMessage(QtWarningMsg, "QLLogger has not been initialized.");
        QTest::ignoreMessage(QtWarningMsg, "INFO:First install");
        // Returns true because no record was stored yet; the second argument becomes the start
        // time.
        QVERIFY(ql::recordAppStart(m_preferences, 1000));
        const auto record = ql::getBackgroundParametersFromSharedPreferences(m_preferences);
        // The whole record is compared, so a first launch must leave the fields not set here
        // absent.
        ql::BackgroundParameters expected;
        expected.lastAppStartInMainBase = 1000;
        expected.appLifeCycleState = u"startedFromMainBase"_s;
        QCOMPARE(record, expected);
        // The record from the first call is found, so this is no first launch, yet the start time
        // still moves from 1000 to 2000.
        QVERIFY(!ql::recordAppStart(m_preferences, 2000));
        QCOMPARE(ql::getBackgroundParametersFromSharedPreferences(m_preferences).lastAppStartInMainBase, 2000);
    }

    void storedFormHasAllKeysInOrder()
    {
        ql::BackgroundParameters record;
        record.lastAppStartInMainBase = 5;
        record.lastBoxErrorState = true;
        record.lastBoxOpeningErrorString = u"x"_s;
        ql::saveToSharedPreferences(m_preferences, record);
        // Absent fields are written as null, not left out, and the exact text fixes the key order
        // as well.
        QCOMPARE(stored(), u"{\"lastAppStartInMainBase\":5,\"appLifeCycleState\":null,"
                           "\"lastSetupEncryptionErrorSuchAsDeviceLockedMillis\":null,\"lastEncryptionErrorState\":null,"
                           "\"lastBoxErrorState\":true,\"lastSessionInitErrorState\":null,\"lastBoxOpeningErrorMillis\":null,"
                           "\"lastBoxOpeningErrorString\":\"x\",\"lastBoxOpeningSuccessMillis\":null,"
                           "\"lastSessionInitSuccessMillis\":null,\"lastResumedMillis\":null,\"lastPausedMillis\":null,"
                           "\"lastDetachedMillis\":null,\"lastOnLocationSuccessMillis\":null,\"lastOnHttpMillis\":null}"_s);
        // The nulls have to come back as absent fields for the two records to be equal.
        QCOMPARE(ql::BackgroundParameters::fromJson(record.toJson()), record);
        QVERIFY(record.toString().startsWith(u"BackgroundParameters(lastAppStartInMainBase: 5, appLifeCycleState: null, "_s));
        QVERIFY(record.toString().endsWith(u"lastOnHttpMillis: null)"_s));
    }

    // In rows that are not readable the last column is only a filler and is not compared.
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("lastResumedMillis");
        QTest::newRow("real truncated") << u"{\"lastResumedMillis\": 5.9}"_s << true << qint64(5);
        // Rounding down would give -6; the fraction is cut off, so the result is -5.
        QTest::newRow("negative real truncated toward zero") << u"{\"lastResumedMillis\": -5.9}"_s << true << qint64(-5);
        // The number is too large for 32 bits and must come through without loss.
        QTest::newRow("large integer exact") << u"{\"lastResumedMillis\": 1709647629123}"_s << true << qint64(1709647629123);
        QTest::newRow("unknown keys ignored") << u"{\"other\": [1], \"lastResumedMillis\": 7}"_s << true << qint64(7);
        QTest::newRow("not JSON") << u"not json"_s << false << qint64(0);
        QTest::newRow("not an object") << u"[1]"_s << false << qint64(0);
        // A single field of the wrong type makes the whole record unreadable; the text "5" is not
        // converted, nor is 1 taken as true in the next row.
        QTest::newRow("text for an integer") << u"{\"lastResumedMillis\": \"5\"}"_s << false << qint64(0);
        QTest::newRow("number for a Boolean") << u"{\"lastBoxErrorState\": 1}"_s << false << qint64(0);
        // 1e300 does not fit into 64 bits, so it is refused and not cut down to some other number.
        QTest::newRow("real out of range") << u"{\"lastResumedMillis\": 1e300}"_s << false << qint64(0);
    }

    void reading()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(qint64, lastResumedMillis);
        m_preferences.setString(ql::BackgroundParameters::preferencesKey(), text);
        if (!readable) {
            QTest::ignoreMessage(QtWarningMsg, "QLLogger has not been initialized.");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^WARN:Error retrieving from sharedPreferences: .*\\}"_s));
        }
        const auto record = ql::getBackgroundParametersFromSharedPreferences(m_preferences);
        // Reading does not throw on bad text: it logs a warning and gives an empty record.
        QCOMPARE(record.isEmpty(), !readable);
        if (readable)
            QCOMPARE(record.lastResumedMillis, lastResumedMillis);
    }

    void unreadableRecordCountsAsFirstLaunchAndIsReplaced()
    {
        m_preferences.setString(ql::BackgroundParameters::preferencesKey(), u"garbage"_s);
        QTest::ignoreMessage(QtWarningMsg, "QLLogger has not been initialized.");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^WARN:Error retrieving"_s));
        // The notice comes with every log line, so it is announced twice, once for the failed read
        // and once for the first install.
        QTest::ignoreMessage(QtWarningMsg, "QLLogger has not been initialized.");
        QTest::ignoreMessage(QtWarningMsg, "INFO:First install");
        QVERIFY(ql::recordAppStart(m_preferences, 42));
        // Parses the stored text itself, so garbage left under the key would fail here.
        QCOMPARE(ql::BackgroundParameters::fromJson(stored().toStdString()).lastAppStartInMainBase, 42);
    }

    void otherFieldsAreCarriedOver()
    {
        m_preferences.setString(ql::BackgroundParameters::preferencesKey(),
                                u"{\"lastPausedMillis\": 9, \"lastEncryptionErrorState\": false}"_s);
        // Any readable record counts as an earlier launch, even one like this that has no start
        // time.
        QVERIFY(!ql::recordAppStart(m_preferences, 42));
        const auto record = ql::getBackgroundParametersFromSharedPreferences(m_preferences);
        // Recording a start changes its own two fields; the values read from the old record are
        // written back with them.
        QCOMPARE(record.lastPausedMillis, 9);
        QCOMPARE(record.lastEncryptionErrorState, false);
        QCOMPARE(record.appLifeCycleState, u"startedFromMainBase"_s);
    }

    void storeFailureIsLoggedAndDropped()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A folder cannot be created where a regular file already is, so writing fails whatever
        // rights the user running the test has.
        ql::Preferences unwritable(blocker.fileName() + u"/preferences.json"_s); // its folder is a file

        QTest::ignoreMessage(QtWarningMsg, "QLLogger has not been initialized.");
        QTest::ignoreMessage(QtWarningMsg, "INFO:First install");
        QTest::ignoreMessage(QtWarningMsg, "QLLogger has not been initialized.");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^WARN:Error logging to sharedPreferences: Cannot [^}]*\\} Cannot "_s));
        // The failed write does not reach the caller as an exception, and the answer is still that
        // this is a first launch.
        QVERIFY(ql::recordAppStart(unwritable, 42));
        // The value is not kept in memory either once it could not be written.
        QVERIFY(!unwritable.contains(ql::BackgroundParameters::preferencesKey()));
    }

    void storedValueOfAnotherKindIsAbsent()
    {
        // The key exists but holds a Boolean, so asking for a string finds nothing and the result
        // is the same empty record as with no value.
        m_preferences.setBool(ql::BackgroundParameters::preferencesKey(), true);
        QVERIFY(ql::getBackgroundParametersFromSharedPreferences(m_preferences).isEmpty());
    }
};

#include "tst_background_parameters.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestBackgroundParameters)
