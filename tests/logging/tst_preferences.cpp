/*
 * Checks the preferences store against its JSON file: values come back after reopening with their
 * exact kind, the file stays private, and damaged content or a failed write does not break the
 * store. Each test makes its own store, so nothing carries over between them. To see what reached
 * the disk, a test opens a second store on the same path, since the first would answer from what
 * it holds itself.
 */
#include "platform/preferences/preferences.h"

#include "kernel/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void valuesSurviveReopening()
    {
        QTemporaryDir dir;
        // The "support" folder does not exist yet; the store has to create it when it first
        // writes.
        const QString path = dir.path() + u"/support/preferences.json"_s;
        {
            ql::Preferences store(path);
            // A letter outside ASCII and a quote, to cover both the encoding and the escaping in
            // the file.
            store.setString(u"text"_s, u"häll\"o"_s);
            store.setBool(u"flag"_s, false);
            // This is 2^53 + 1, the first whole number a double cannot hold. If the value passed
            // through one it would come back as 9007199254740992.
            store.setInt(u"big"_s, Q_INT64_C(9007199254740993));
            store.setStringList(u"list"_s, {u"a"_s, u""_s, u"c"_s});
            store.setString(u"gone"_s, u"x"_s);
            store.remove(u"gone"_s);
        }
        ql::Preferences reopened(path);
        QCOMPARE(reopened.getString(u"text"_s), u"häll\"o"_s);
        QCOMPARE(reopened.getBool(u"flag"_s), false);
        QCOMPARE(reopened.getInt(u"big"_s), Q_INT64_C(9007199254740993));
        QCOMPARE(reopened.getStringList(u"list"_s), QStringList({u"a"_s, u""_s, u"c"_s}));
        QVERIFY(!reopened.contains(u"gone"_s));
        // Keys keep the order in which they were first set, not an alphabetical one.
        QCOMPARE(reopened.keys(), QStringList({u"text"_s, u"flag"_s, u"big"_s, u"list"_s}));
    }

    // Values are not converted: the text "1" is not the number 1, and the number 1 is not true. A
    // wrong kind reads just like a missing key.
    void wrongKindReadsAbsent()
    {
        ql::Preferences store;
        store.setString(u"k"_s, u"1"_s);
        QVERIFY(!store.getInt(u"k"_s));
        QVERIFY(!store.getBool(u"k"_s));
        QVERIFY(!store.getStringList(u"k"_s));
        store.setInt(u"n"_s, 1);
        QVERIFY(!store.getString(u"n"_s));
        QVERIFY(!store.getBool(u"n"_s));
        QVERIFY(!store.getString(u"missing"_s));
    }

    void fileAndFolderArePrivate()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u"/support"_s;
        ql::Preferences store(folder + u"/preferences.json"_s);
        store.setBool(u"a"_s, true);
        // Owner, group and other bits only. The folder also needs the execute bit, without which
        // its owner could not enter it.
        QCOMPARE(QFileInfo(folder).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto filePermissions = QFileInfo(store.filePath()).permissions();
        QCOMPARE(filePermissions & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Emptied, cut short, overwritten with other bytes: the store starts empty and the next write replaces
    // the file; what was there is kept aside.
    void unreadableFileStartsEmptyAndIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray("{\"a\": ");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("random bytes") << QByteArray("\x8f\x01\xfe\x00\x13\x7f garbage", 16);
        // Counts as unreadable and warns too, but there is nothing worth keeping, so no
        // ".unreadable" file is made.
        QTest::newRow("empty") << QByteArray();
    }

    void unreadableFileStartsEmptyAndIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.path() + u"/preferences.json"_s;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Preferences: not a JSON object, starting empty"_s));
        ql::Preferences store(path);
        QVERIFY(store.keys().isEmpty());
        QCOMPARE(QFile::exists(path + u".unreadable"_s), !content.isEmpty());
        if (!content.isEmpty()) {
            QFile aside(path + u".unreadable"_s);
            QVERIFY(aside.open(QIODevice::ReadOnly));
            // The copy must match byte for byte, so that the old content could still be recovered
            // by hand.
            QCOMPARE(aside.readAll(), content);
        }
        store.setString(u"a"_s, u"b"_s);
        QCOMPARE(ql::Preferences(path).getString(u"a"_s), u"b"_s);
    }

    void valuesOfUnknownKindAreSkipped()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u"/preferences.json"_s;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 1.5 is not a whole number, and one number among the texts spoils the whole list. Both
        // are skipped without emptying the store, so "ok" still loads.
        file.write("{\"real\": 1.5, \"mixed\": [\"a\", 1], \"ok\": 3}");
        file.close();
        ql::Preferences store(path);
        QCOMPARE(store.keys(), QStringList({u"ok"_s}));
        QVERIFY(!store.getInt(u"real"_s));
    }

    void failedWriteThrowsAndKeepsTheOldValue()
    {
        QTemporaryDir dir;
        const QString blocker = dir.path() + u"/file"_s;
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ql::Preferences store(blocker + u"/preferences.json"_s); // its folder is a file
        QVERIFY_THROWS_EXCEPTION(ql::Exception, store.setString(u"a"_s, u"b"_s));
        // The value must not stay in memory when the write failed, or the store would claim
        // something the disk does not have.
        QVERIFY(!store.contains(u"a"_s));
    }

    void batchWritesOnceAtTheEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u"/preferences.json"_s;
        ql::Preferences store(path);
        {
            // Holds back the file while it lives. Leaving the scope writes both values at once, so
            // the file appears only after the closing brace.
            ql::Preferences::WriteBatch batch(store);
            store.setInt(u"a"_s, 1);
            store.setInt(u"b"_s, 2);
            QVERIFY(!QFile::exists(path));
        }
        QCOMPARE(ql::Preferences(path).getInt(u"b"_s), 2);
    }
};

#include "tst_preferences.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestPreferences)
