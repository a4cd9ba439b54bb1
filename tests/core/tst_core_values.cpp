/*
 * Checks the text forms of environments, flavors and attachment types, and the string helpers for
 * booleans and presence, against literal expected values. Qt Test runs the private slots in
 * declaration order, and a slot with the _data suffix fills the rows its partner fetches by column
 * name. The first slot relies on that order, since it has to make the first read of the default
 * environment.
 */
#include "core/app_flavor.h"
#include "core/environment.h"
#include "core/message_attachment_type.h"
#include "core/utils/string_utils.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

class TestCoreValues : public QObject {
    Q_OBJECT

private slots:
    // Runs first: the default is evaluated once per process.
    void defaultEnvIsQa1AndTellsTheConsole()
    {
        // One line for dev3, one for qa1, where the search stops.
        QTest::ignoreMessage(QtDebugMsg, "*******defaultEnvString=qa1");
        // Each call registers one expected message, and one that never arrives fails the test, so
        // two identical calls demand two printed lines.
        QTest::ignoreMessage(QtDebugMsg, "*******defaultEnvString=qa1");
        QVERIFY(ql::defaultEnv() == ql::Environment::qa1);
        QVERIFY(ql::defaultEnv() == ql::Environment::qa1);
    }

    void environmentTextRoundTrip_data()
    {
        QTest::addColumn<ql::Environment>("environment");
        QTest::addColumn<QString>("text");
        QTest::newRow("dev3") << ql::Environment::dev3 << u"Environment.dev3"_s;
        QTest::newRow("qa1") << ql::Environment::qa1 << u"Environment.qa1"_s;
        QTest::newRow("prod") << ql::Environment::prod << u"Environment.prod"_s;
    }
    void environmentTextRoundTrip()
    {
        QFETCH(ql::Environment, environment);
        QFETCH(QString, text);
        QCOMPARE(ql::toString(environment), text);
        // An empty result compares unequal to the enum value, so a failed parse fails here just as
        // a wrong one does.
        QVERIFY(ql::environmentFromString(text) == environment);
    }

    void environmentFromOtherTexts()
    {
        // The whole text has to match: an unknown name, another prefix, a bare name and a null
        // string give no value instead of a default.
        QVERIFY(!ql::environmentFromString(u"Environment.stage"_s));
        QVERIFY(!ql::environmentFromString(u"QLEnvironment.prod"_s));
        QVERIFY(!ql::environmentFromString(u"prod"_s));
        QVERIFY(!ql::environmentFromString(QString()));
    }

    void flavorAndAttachmentTexts()
    {
        QCOMPARE(ql::toString(ql::AppFlavor::prod), u"AppFlavor.prod"_s);
        QCOMPARE(ql::name(ql::AppFlavor::dev), u"dev"_s);
        QCOMPARE(ql::toString(ql::MessageAttachmentType::audio), u"MessageAttachmentType.audio"_s);
        QCOMPARE(ql::upperCase(ql::MessageAttachmentType::image), u"IMAGE"_s);
        QCOMPARE(ql::joinedUpperCase(), u"IMAGE,AUDIO"_s);
    }

    void parseBool_data()
    {
        // The column holds an optional, so the last row can pass no text at all, which must read
        // as false.
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("value");
        QTest::newRow("TRUE") << std::optional(u"TRUE"_s) << true;
        QTest::newRow("True") << std::optional(u"True"_s) << true;
        QTest::newRow("yes") << std::optional(u"yes"_s) << false;
        QTest::newRow("1") << std::optional(u"1"_s) << false;
        QTest::newRow("padded") << std::optional(u" true"_s) << false;
        QTest::newRow("absent") << std::optional<QString>() << false;
    }
    void parseBool()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, value);
        QCOMPARE(ql::parseBool(text), value);
    }

    void presenceTests()
    {
        QVERIFY(ql::isNotEmpty(u"a"_s));
        QVERIFY(!ql::isNotEmpty(QString()));
        // A present but empty text counts the same as an absent one.
        QVERIFY(!ql::isNotEmpty(std::optional<QString>(u""_s)));
        QVERIFY(!ql::isNotEmpty(std::optional<QString>()));

        const std::optional<QStringList> absent;
        QVERIFY(ql::isEmptyList(absent));
        QVERIFY(!ql::isNotEmptyList(absent));
        QVERIFY(ql::isEmptyList(std::optional(QStringList())));
        QVERIFY(ql::isNotEmptyList(std::optional(QStringList {u"x"_s})));
        QVERIFY(!ql::isEmptyList(QList<int> {1}));
    }
};

#include "tst_core_values.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestCoreValues)
