/*
 * Tests the reader of managed device settings, from loading to typed reads. A load takes values
 * from a managed source, either fixed JSON or a managed file, and then lays the answer of the
 * user-defaults channel over them. The tests put a LiveDeviceManagement into a provider container,
 * load it with configure() and check getters, providers, log copies or recorded analytics calls.
 * The log sink, preferences, messenger and recorder are shared, so init() clears or replaces them
 * before each test. Reads before a load are expected to fail.
 */
#include "core/device_management/device_management_providers.h"
#include "core/device_management/device_management_string_extensions.h"
#include "core/device_management/live_device_management.h"
#include "kernel/providers/provider_container.h"
#include "kit/capture_sink.h"
#include "kit/task_outcome.h"
#include "kit/temp_home.h"
#include "platform/preferences/preferences.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_logging/log.h"
#include "ql_logging/log_environment.h"
#include "ql_logging/ql_logger.h"
#include "ql_macos_userdefaults_standard/plugin.h"
#include "ql_platform_channels/basic_message_channel.h"
#include "ql_platform_channels/plugin_registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::device_management;
using ql::channels::BasicMessageChannel;
using ql::channels::BinaryMessenger;
using ql::channels::EncodableList;
using ql::channels::EncodableMap;
using ql::channels::EncodableValue;
using nlohmann::ordered_json;

namespace {

// What readAs() returns for a reader that was not loaded: its own prefix "Exception: " followed by
// the message of the exception.
const QString kNotLoaded = u"Exception: *** please run await configureDeviceManagement()"_s;

// Keeps analytics calls as lines of text in the order they arrive, for example "property
// mdm_orgCode=loaded". Event parameters are dropped. The test holds a pointer to the same object
// as QLAnalytics and so can read the lines afterwards.
class RecordingRecorder final : public ql::QLAnalyticsRecorder {
public:
    QStringList calls;
    // While set, a call throws before it is noted, so `calls` stays as it was.
    bool failing = false;

    QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap>) override
    {
        note(u"event "_s + name);
        co_return;
    }
    QCoro::Task<void> setUserProperty(QString name, QString value) override
    {
        note(u"property "_s + name + u'=' + value);
        co_return;
    }
    // Leaves no line, so screen tracking cannot disturb the exact comparisons of `calls`.
    QCoro::Task<void> trackScreen(QString) override { co_return; }

private:
    // Called from inside the coroutines, so the exception travels in the task and reaches the code
    // that awaits it.
    void note(const QString& call)
    {
        if (failing)
            throw ql::Exception("recorder offline");
        calls << call;
    }
};

/// A managed configuration with fixed contents, or one that cannot be read.
class FixedConfiguration final : public ManagedAppConfiguration {
public:
    explicit FixedConfiguration(const char* json) : values(ordered_json::parse(json)) {}
    // An ordered_json keeps the members in the order of the text, on which the expected "Loaded
    // entries" lines and analytics calls depend. It is public so that a test can change the source
    // between two loads.
    ordered_json values;
    bool failing = false;

    QCoro::Task<ordered_json> getManagedConfiguration() override
    {
        if (failing)
            throw ql::Exception("managed configuration unreadable");
        // Returns a copy, so replacing `values` later does not alter what an earlier load
        // received.
        co_return values;
    }
};

#if defined(QL_TEST_HOOKS)
#define REQUIRE_MANAGED_FILE_HOOKS()
#else
// QSKIP returns from the function it stands in, so this macro has to be used directly in a test
// function and before the managed file is needed.
#define REQUIRE_MANAGED_FILE_HOOKS() QSKIP("this build does not let tests name the managed file")
#endif

/// A managed file of the test's own, trusted as if root owned it.
class ScopedManagedFile {
public:
    // The default is mode 0644. Write permission for the group or for others makes the reader
    // ignore the file, as managedFileIsReadOnlyWhenTrusted() shows.
    explicit ScopedManagedFile(const QByteArray& json, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner
                                                                                        | QFile::ReadGroup | QFile::ReadOther)
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(json);
        // Closing writes out what is still buffered before anything reads the file.
        file.close();
        // Set explicitly, because the mode of a newly created file depends on the umask of the
        // process.
        file.setPermissions(permissions);
        // Environment variables belong to the whole process, so the object must live until the
        // load is over, and two of them must not exist at once.
        qputenv("QUILLORANE_MANAGED_FILE", path().toUtf8());
        qputenv("QUILLORANE_TEST_TRUST_OWN_MANAGED_FILE", "1");
    }
    // Runs before m_dir is destroyed, so the variables are gone before the file they point to is
    // removed.
    ~ScopedManagedFile()
    {
        qunsetenv("QUILLORANE_MANAGED_FILE");
        qunsetenv("QUILLORANE_TEST_TRUST_OWN_MANAGED_FILE");
    }
    QString path() const { return m_dir.filePath(u"managed.json"_s); }

private:
    QTemporaryDir m_dir;
};

/// A native side that answers the user-defaults channel with `reply`.
void answerUserDefaults(BinaryMessenger& messenger, EncodableValue reply)
{
    // The channel object is a temporary, and the handler stays behind with the messenger. The
    // reply is captured by value because the handler runs after this function has returned; what
    // the message asks for is ignored.
    BasicMessageChannel(&messenger, ql::plugins::userDefaultsChannelName())
        .setMessageHandler([reply](const EncodableValue&, ql::channels::MessageReply send) { send(reply); });
}

// A successful answer is a list with the map as its one element. An error is a list of three, as
// the rows of failingUserDefaultsKeepTheManagedValues_data() show.
EncodableValue userDefaults(EncodableMap map)
{
    return EncodableValue(EncodableList {EncodableValue(std::move(map))});
}

/// Loads `dm` and fails the test when loading fails.
void configure(LiveDeviceManagement& dm)
{
    const auto outcome = ql::test::runToEnd(dm.configureDeviceManagement());
    // A failed QVERIFY returns from this helper only. The calling test is marked as failed but
    // goes on with its next line.
    QVERIFY(outcome->done);
    QVERIFY2(!outcome->failure, qPrintable(outcome->failureText()));
}

// Keeps "not set" apart from false. Getters that return a plain bool convert on the way in and so
// give "true" or "false".
QString text(std::optional<bool> value)
{
    return value ? (*value ? u"true"_s : u"false"_s) : u"none"_s;
}

/// One read of `dm` by name, as text; a failure as its kind.
QString readAs(const DeviceManagement& dm, const QString& read)
{
    // The two specific kinds are caught ahead of ql::Exception, so they are reported by kind,
    // while other failures are reported with their message.
    try {
        if (read == u"isSSO")
            return text(dm.isSSO());
        // The same key as isSSO above, but this read gives "none" for an absent key where isSSO()
        // gives false.
        if (read == u"getBooleanValue(isSSO)")
            return text(dm.getBooleanValue(u"isSSO"_s));
        if (read == u"locationTrackingOn")
            return text(dm.locationTrackingOn());
        if (read == u"locationTrackingEnforced")
            return text(dm.locationTrackingEnforced());
        if (read == u"shouldForceMdmUserPassLogin")
            return text(dm.shouldForceMdmUserPassLogin());
        // Takes no key: the rows show that it reads pollingIntervalMinutes.
        if (read == u"getIntValue") {
            const auto value = dm.getIntValue();
            return value ? QString::number(*value) : u"none"_s;
        }
        if (read == u"orgCode")
            return dm.orgCode();
        if (read == u"safetyPhoneNumber")
            return dm.safetyPhoneNumber();
        // The sounds are optional and give "none" when absent, unlike the text getters, which give
        // an empty string.
        if (read == u"prioritySound")
            return dm.prioritySound().value_or(u"none"_s);
        if (read == u"password")
            return dm.password();
        if (read == u"duressCode")
            return dm.duressCode();
        if (read == u"safetyCountry")
            return dm.safetyCountry();
        if (read == u"safetyCountryCode")
            return dm.safetyCountryCode();
        if (read == u"username")
            return dm.username();
        if (read == u"forceStartInTray")
            return text(dm.forceStartInTray());
        if (read == u"forceDebugLogging")
            return text(dm.forceDebugLogging());
        if (read == u"useInAppBrowserForSso")
            return text(dm.useInAppBrowserForSso());
        if (read == u"hideInAppBrowserForSso")
            return text(dm.hideInAppBrowserForSso());
        if (read == u"criticalSound")
            return dm.criticalSound().value_or(u"none"_s);
        if (read == u"hideExitMenuItem")
            return text(dm.hideExitMenuItem());
    } catch (const ql::FormatException&) {
        return u"FormatException"_s;
    } catch (const ql::TypeError&) {
        return u"TypeError"_s;
    } catch (const ql::Exception& e) {
        return u"Exception: "_s + QString::fromUtf8(e.what());
    }
    // A misspelt name in a row ends here, with a text that differs from the expected values, so
    // the row fails.
    return u"unknown read "_s + read;
}

} // namespace

// Holds the state the tests share. Tests use either loadedFrom(), which parks the container in
// m_container, or a local container from containerWith(), which lasts until the test ends.
class TestDeviceManagement : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    // Replaced before each test, so the calls of one test are not seen by the next.
    std::shared_ptr<RecordingRecorder> m_recorder;
    // ql::Preferences holds a pointer to this member from initTestCase() until cleanupTestCase()
    // takes it back.
    ql::Preferences m_preferences;
    // Containers receive it as a raw pointer, so it must outlive the loads made with them. Replace
    // it before building the container that is to use it.
    std::unique_ptr<BinaryMessenger> m_messenger;

    /// The preferences copies of tag "mdm" / "MDM" without their time stamps.
    QStringList mdmCopies()
    {
        // The flush comes before the read so that the list holds what has been logged up to now.
        ql::Log::flushPreferencesCopies();
        QStringList copies;
        // section() drops the first two blank-separated fields, the time stamp, and keeps the rest
        // with its blanks: "a b DEBUG:x y" becomes "DEBUG:x y". A key that is not there gives an
        // empty list.
        for (const QString& copy : m_preferences.getStringList(u"nonprodenv_log_mdm"_s).value_or(QStringList()))
            copies << copy.section(u' ', 2);
        return copies;
    }

    /// A container whose reader takes its managed values from `source` (nullptr: the managed file) and
    /// the user defaults from m_messenger.
    std::unique_ptr<ql::ProviderContainer> containerWith(std::shared_ptr<ManagedAppConfiguration> source)
    {
        if (!source)
            source = std::make_shared<ManagedFileConfiguration>();
        // Copied into a local so that the lambda captures the messenger of this moment. Replacing
        // m_messenger later does not redirect a container that already exists.
        BinaryMessenger* messenger = m_messenger.get();
        return std::make_unique<ql::ProviderContainer>(std::vector<ql::Override> {deviceManagementProvider.overrideWith(
            [source, messenger](ql::Ref& ref) { return std::make_shared<LiveDeviceManagement>(ref, source, messenger); })});
    }

    /// The reader of a new container, loaded from `json`.
    std::shared_ptr<LiveDeviceManagement> loadedFrom(const char* json)
    {
        // The member keeps the container alive after the return, since the reader was built with a
        // Ref from it. A second call destroys the container of the first, so finish with one
        // reader before asking for the next.
        m_container = containerWith(std::make_shared<FixedConfiguration>(json));
        auto dm = m_container->read(deviceManagementProvider);
        configure(*dm);
        return dm;
    }

    std::unique_ptr<ql::ProviderContainer> m_container;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"Quillorane"_s);
        QCoreApplication::setApplicationName(u"Quillorane"_s);
        ql::QLLogger::initialize({m_sink});
        ql::Preferences::setShared(&m_preferences);
        ql::setCurrentEnvironment(u"Environment.qa1"_s);
    }

    // Brings the shared state to the same start for each test. The order matters at two places,
    // for the container and for the log copies.
    void init()
    {
        // Goes first, because its reader may still hold a raw pointer to the messenger that the
        // next line destroys.
        m_container.reset();
        m_messenger = std::make_unique<BinaryMessenger>();
        // By default the channel answers successfully with no values, so a test sees just its
        // managed source unless it sets another answer.
        answerUserDefaults(*m_messenger, userDefaults({}));
        m_sink->clear();
        // Copies still waiting from the previous test are written now and then cleared. Without
        // the flush they could turn up in the list of this test.
        ql::Log::flushPreferencesCopies();
        m_preferences.clear();
        m_recorder = std::make_shared<RecordingRecorder>();
        // Analytics is reset before it gets the new recorder, so that the old one is no longer in
        // use.
        ql::QLAnalytics::resetForTesting();
        ql::QLAnalytics::initialize({m_recorder});
    }

    void cleanupTestCase()
    {
        // The container goes first, then the last copies are written while the preferences are
        // still shared, and only then is the pointer withdrawn.
        m_container.reset();
        ql::Log::flushPreferencesCopies();
        ql::Preferences::setShared(nullptr);
        ql::QLAnalytics::resetForTesting();
    }

    // The managed file read through the real plug-in as well, as at start-up.
    void loadedEntriesMaskSecretsAndUnknownKeys()
    {
        REQUIRE_MANAGED_FILE_HOOKS();
        // Declared first and therefore destroyed last, after the container and the plug-in
        // registry.
        ql::test::TempHome home;
        // Five keys, of which foo is not in possibleKeys(), hence "Found 5 with 4" in the log.
        ScopedManagedFile managed(
            "{\"password\":\"p\",\"orgCode\":\"X\",\"foo\":1,\"duressCode\":\"1234\",\"username\":\"ann@example.org\"}");
        // A new messenger, because init() has already put a fixed answer on the old one. Here the
        // plug-in itself has to answer.
        m_messenger = std::make_unique<BinaryMessenger>();
        ql::channels::PluginRegistry registry(m_messenger.get());
        ql::plugins::QlMacosUserdefaultsStandardPlugin::registerWithRegistrar(
            registry.registrarForPlugin(ql::plugins::userDefaultsPluginClassName()));
        auto container = containerWith(nullptr);
        configure(*container->read(deviceManagementProvider));

        // The "adding" lines follow the sorted keys, while the last line keeps the order of the
        // file. In that line orgCode is shown in clear; password, duressCode, username and the
        // unknown foo are masked.
        QCOMPARE(mdmCopies(), QStringList({
                                  u"DEBUG:adding duressCode to mdm config "_s,
                                  u"DEBUG:found unexpected foo string,bool or int "_s,
                                  u"DEBUG:adding orgCode to mdm config "_s,
                                  u"DEBUG:adding password to mdm config "_s,
                                  u"DEBUG:adding username to mdm config "_s,
                                  u"DEBUG:loadValuesConfigurationProfiles: Found 5 with 4 from mdm expected keys"_s,
                                  u"DEBUG:Loaded entries: password:****,orgCode:X,foo:****,duressCode:****,username:****,"_s,
                              }));
        // The line must reach the log sink as well as the preferences copies.
        QVERIFY(m_sink->lines().contains(
            u"DEBUG [MDM]  Loaded entries: password:****,orgCode:X,foo:****,duressCode:****,username:****,"_s));
        // Looks for the raw duress code and the start of the user name in all lines. The password
        // "p" cannot be searched for this way, since the letter occurs in ordinary words.
        for (const QString& line : m_sink->lines())
            QVERIFY2(!line.contains(u"1234"_s) && !line.contains(u"ann@"_s), qPrintable(line));
    }

    void typedReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("isSSO text TRUE") << QByteArray("{\"isSSO\":\"TRUE\"}") << u"isSSO"_s << u"true"_s;
        // Text that is not "true" in some letter case counts as false; it is not an error.
        QTest::newRow("isSSO text yes") << QByteArray("{\"isSSO\":\"yes\"}") << u"isSSO"_s << u"false"_s;
        QTest::newRow("isSSO Boolean") << QByteArray("{\"isSSO\":true}") << u"isSSO"_s << u"true"_s;
        QTest::newRow("isSSO as the number 1") << QByteArray("{\"isSSO\":1}") << u"isSSO"_s << u"true"_s;
        QTest::newRow("isSSO absent") << QByteArray("{}") << u"isSSO"_s << u"false"_s;
        QTest::newRow("isSSO absent, typed read") << QByteArray("{}") << u"getBooleanValue(isSSO)"_s << u"none"_s;
        // A list cannot be turned into a Boolean, so the read fails instead of falling back to
        // false.
        QTest::newRow("isSSO a list") << QByteArray("{\"isSSO\":[true]}") << u"isSSO"_s << u"TypeError"_s;
        // Absent stays distinct from false here, whereas locationTrackingEnforced gives false for
        // an absent key.
        QTest::newRow("locationTrackingOn absent") << QByteArray("{}") << u"locationTrackingOn"_s << u"none"_s;
        QTest::newRow("locationTrackingOn false")
            << QByteArray("{\"locationTrackingOn\":\"false\"}") << u"locationTrackingOn"_s << u"false"_s;
        QTest::newRow("enforced absent") << QByteArray("{}") << u"locationTrackingEnforced"_s << u"false"_s;
        QTest::newRow("enforced") << QByteArray("{\"locationTrackingOn.Enforced\":true}") << u"locationTrackingEnforced"_s
                                  << u"true"_s;
        QTest::newRow("polling text 15") << QByteArray("{\"pollingIntervalMinutes\":\"15\"}") << u"getIntValue"_s << u"15"_s;
        QTest::newRow("polling integer 15") << QByteArray("{\"pollingIntervalMinutes\":15}") << u"getIntValue"_s << u"15"_s;
        QTest::newRow("polling signed text") << QByteArray("{\"pollingIntervalMinutes\":\"+7\"}") << u"getIntValue"_s << u"7"_s;
        // Text has to be a whole number from its first character to its last: a fraction or a
        // leading blank fails, while a sign is accepted.
        QTest::newRow("polling text 1.5") << QByteArray("{\"pollingIntervalMinutes\":\"1.5\"}") << u"getIntValue"_s
                                          << u"FormatException"_s;
        QTest::newRow("polling text with blank")
            << QByteArray("{\"pollingIntervalMinutes\":\" 15\"}") << u"getIntValue"_s << u"FormatException"_s;
        // Twenty digits exceed the largest qint64, 9223372036854775807, and give a failure, not a
        // wrapped or clipped number.
        QTest::newRow("polling text too large")
            << QByteArray("{\"pollingIntervalMinutes\":\"99999999999999999999\"}") << u"getIntValue"_s << u"FormatException"_s;
        // Zero and negative numbers count as not set, so a caller gets a positive interval or
        // none.
        QTest::newRow("polling text 0") << QByteArray("{\"pollingIntervalMinutes\":\"0\"}") << u"getIntValue"_s << u"none"_s;
        QTest::newRow("polling negative") << QByteArray("{\"pollingIntervalMinutes\":-3}") << u"getIntValue"_s << u"none"_s;
        // A JSON real is not taken as an integer even when its fraction is zero. It gives "none",
        // whereas the text "1.5" is a failure.
        QTest::newRow("polling real") << QByteArray("{\"pollingIntervalMinutes\":15.0}") << u"getIntValue"_s << u"none"_s;
        // Not read as 1, although isSSO does read the number 1 as true.
        QTest::newRow("polling Boolean") << QByteArray("{\"pollingIntervalMinutes\":true}") << u"getIntValue"_s << u"none"_s;
        QTest::newRow("polling absent") << QByteArray("{}") << u"getIntValue"_s << u"none"_s;
        QTest::newRow("orgCode absent") << QByteArray("{}") << u"orgCode"_s << QString();
        QTest::newRow("orgCode null") << QByteArray("{\"orgCode\":null}") << u"orgCode"_s << QString();
        QTest::newRow("orgCode an object") << QByteArray("{\"orgCode\":{\"a\":1}}") << u"orgCode"_s << u"TypeError"_s;
        // A number is accepted for a text setting and converted; an object, as in the row before,
        // is not.
        QTest::newRow("phone number as integer")
            << QByteArray("{\"safetyConnectionPhoneNumber\":5551234}") << u"safetyPhoneNumber"_s << u"5551234"_s;
        QTest::newRow("prioritySound absent") << QByteArray("{}") << u"prioritySound"_s << u"none"_s;
        QTest::newRow("prioritySound") << QByteArray("{\"prioritySound\":\"bell\"}") << u"prioritySound"_s << u"bell"_s;
        // Needs a user name and a non-empty password and no single sign-on, as the two rows that
        // follow show.
        QTest::newRow("forced password sign-in")
            << QByteArray("{\"username\":\"u\",\"password\":\"p\"}") << u"shouldForceMdmUserPassLogin"_s << u"true"_s;
        QTest::newRow("no forced password sign-in with SSO")
            << QByteArray("{\"username\":\"u\",\"password\":\"p\",\"isSSO\":\"true\"}") << u"shouldForceMdmUserPassLogin"_s
            << u"false"_s;
        QTest::newRow("no forced password sign-in without password")
            << QByteArray("{\"username\":\"u\",\"password\":\"\"}") << u"shouldForceMdmUserPassLogin"_s << u"false"_s;
    }

    void typedReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        const auto dm = loadedFrom(json.constData());
        QCOMPARE(readAs(*dm, read), expected);
    }

    void knownKeysInOrder()
    {
        // The order is part of the check. A key outside this list is masked in the log, and is
        // dropped when it comes from the user defaults.
        QCOMPARE(DeviceManagement::possibleKeys(),
                 QStringList({u"orgCode"_s, u"duressCode"_s, u"safetyConnectionCountry"_s, u"safetyConnectionCountryCode"_s,
                              u"safetyConnectionPhoneNumber"_s, u"locationTrackingOn"_s, u"locationTrackingOn.Enforced"_s,
                              u"username"_s, u"password"_s, u"isSSO"_s, u"forceStartInTray"_s, u"forceDebugLogging"_s,
                              u"useInAppBrowserForSSO"_s, u"hideInAppBrowserForSSO"_s, u"prioritySound"_s, u"criticalSound"_s,
                              u"hideExitMenuItem"_s, u"keepNotifyingUntilActioned"_s, u"pollingIntervalMinutes"_s}));
    }

    // Each getter reads its own key, and yields its default when that key is absent.
    void gettersReadTheirKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("absent");
        // `value` is raw JSON, so text values bring their own quotes. The name of the read also
        // serves as the row's name, so it should appear once.
        const auto row = [](const char* key, const char* value, const char* read, const char* expected, const char* absent) {
            QTest::newRow(read) << QString::fromLatin1(key) << QByteArray(value) << QString::fromLatin1(read)
                                << QString::fromLatin1(expected) << QString::fromLatin1(absent);
        };
        row("orgCode", "\"ACME\"", "orgCode", "ACME", "");
        row("duressCode", "\"9911\"", "duressCode", "9911", "");
        // For the safety settings the key and the getter have different names:
        // safetyConnectionCountry is read by safetyCountry().
        row("safetyConnectionCountry", "\"Norway\"", "safetyCountry", "Norway", "");
        row("safetyConnectionCountryCode", "\"+47\"", "safetyCountryCode", "+47", "");
        row("safetyConnectionPhoneNumber", "\"555\"", "safetyPhoneNumber", "555", "");
        row("locationTrackingOn", "true", "locationTrackingOn", "true", "none");
        row("locationTrackingOn.Enforced", "true", "locationTrackingEnforced", "true", "false");
        row("username", "\"jo\"", "username", "jo", "");
        row("password", "\"pw\"", "password", "pw", "");
        row("isSSO", "true", "isSSO", "true", "false");
        row("forceStartInTray", "true", "forceStartInTray", "true", "false");
        // Given as text in mixed case, so the row covers the conversion as well as the key.
        row("forceDebugLogging", "\"True\"", "forceDebugLogging", "true", "false");
        row("useInAppBrowserForSSO", "true", "useInAppBrowserForSso", "true", "false");
        row("hideInAppBrowserForSSO", "true", "hideInAppBrowserForSso", "true", "false");
        row("prioritySound", "\"bell\"", "prioritySound", "bell", "none");
        row("criticalSound", "\"siren\"", "criticalSound", "siren", "none");
        row("hideExitMenuItem", "true", "hideExitMenuItem", "true", "false");
        row("pollingIntervalMinutes", "\"30\"", "getIntValue", "30", "none");
    }

    void gettersReadTheirKeys()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        QFETCH(QString, absent);
        // The key is inserted as it is, so it must not contain characters that JSON would need
        // escaped.
        const QByteArray json = "{\"" + key.toUtf8() + "\":" + value + '}';
        QCOMPARE(readAs(*loadedFrom(json.constData()), read), expected);
        // Loads a second container, which destroys the first. That is fine here because the first
        // read is already complete.
        QCOMPARE(readAs(*loadedFrom("{}"), read), absent);
    }

    void readsBeforeLoadingFail_data()
    {
        QTest::addColumn<QString>("read");
        for (const char* read : {"isSSO", "getBooleanValue(isSSO)", "locationTrackingOn", "getIntValue", "orgCode",
                                 "prioritySound", "password", "shouldForceMdmUserPassLogin"})
            QTest::newRow(read) << QString::fromLatin1(read);
    }

    void readsBeforeLoadingFail()
    {
        QFETCH(QString, read);
        // The source does hold an orgCode, and the container is never configured, so the failure
        // comes from the missing load and not from a missing value.
        auto container = containerWith(std::make_shared<FixedConfiguration>("{\"orgCode\":\"X\"}"));
        QCOMPARE(readAs(*container->read(deviceManagementProvider), read), kNotLoaded);
    }

    void userDefaultsValueWins()
    {
        REQUIRE_MANAGED_FILE_HOOKS();
        // The file and the user defaults both set orgCode, and each also brings one unknown key,
        // foo and bogus.
        ScopedManagedFile managed("{\"orgCode\":\"FILE\",\"isSSO\":\"false\",\"foo\":\"bar\"}");
        answerUserDefaults(*m_messenger,
                           userDefaults({{EncodableValue(u"orgCode"_s), EncodableValue(u"PROFILE"_s)},
                                         {EncodableValue(u"bogus"_s), EncodableValue(u"x"_s)},
                                         {EncodableValue(u"hideExitMenuItem"_s), EncodableValue(true)},
                                         {EncodableValue(u"pollingIntervalMinutes"_s), EncodableValue::fromInteger(20)}}));
        auto container = containerWith(nullptr);
        const auto dm = container->read(deviceManagementProvider);
        configure(*dm);

        QVERIFY(dm->values());
        // The replaced orgCode keeps its first place and the new keys are added at the end. The
        // unknown foo from the file stays, while the unknown bogus from the user defaults is left
        // out. The Boolean and the integer keep their JSON kinds.
        QCOMPARE(QString::fromStdString(dm->values()->dump()),
                 u"{\"orgCode\":\"PROFILE\",\"isSSO\":\"false\",\"foo\":\"bar\",\"hideExitMenuItem\":true,"
                 "\"pollingIntervalMinutes\":20}"_s);
        QCOMPARE(dm->orgCode(), u"PROFILE"_s);
        QCOMPARE(dm->hideExitMenuItem(), true);
        QCOMPARE(dm->getIntValue(), std::optional<qint64>(20));
        // Four values came from the user defaults and three of them are known. isSSO came from the
        // file alone and so has no "adding" line.
        QCOMPARE(
            mdmCopies(),
            QStringList({
                u"DEBUG:found unexpected bogus string,bool or int "_s,
                u"DEBUG:adding hideExitMenuItem to mdm config "_s,
                u"DEBUG:adding orgCode to mdm config "_s,
                u"DEBUG:adding pollingIntervalMinutes to mdm config "_s,
                u"DEBUG:loadValuesConfigurationProfiles: Found 4 with 3 from mdm expected keys"_s,
                u"DEBUG:Loaded entries: orgCode:PROFILE,isSSO:false,foo:****,hideExitMenuItem:true,pollingIntervalMinutes:20,"_s,
            }));
    }

    void failingUserDefaultsKeepTheManagedValues_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<EncodableValue>("reply");
        QTest::addColumn<QString>("summary");
        // Nobody answers on the channel, so the messenger's own error text appears in the summary.
        QTest::newRow("no plug-in") << false << EncodableValue()
                                    << u"Failed to get standard userdefaults 'Unable to establish connection on channel.'."_s;
        // The list holds the error's code, its message and an empty third element. The log shows
        // the message, not the code.
        QTest::newRow("error reply") << true
                                     << EncodableValue(EncodableList {EncodableValue(u"E1"_s), EncodableValue(u"store locked"_s),
                                                                      EncodableValue()})
                                     << u"Failed to get standard userdefaults 'store locked'."_s;
        QTest::newRow("error reply without message")
            << true << EncodableValue(EncodableList {EncodableValue(u"E1"_s), EncodableValue(), EncodableValue()})
            << u"Failed to get standard userdefaults 'null'."_s;
        QTest::newRow("malformed reply")
            << true << EncodableValue(u"junk"_s)
            << u"Failed to get standard userdefaults 'the user-defaults reply is not a list of at least one element'."_s;
    }

    void failingUserDefaultsKeepTheManagedValues()
    {
        QFETCH(bool, answered);
        QFETCH(EncodableValue, reply);
        QFETCH(QString, summary);
        // Replaces the messenger that init() prepared with an answer, so that the first row really
        // has none.
        m_messenger = std::make_unique<BinaryMessenger>();
        if (answered)
            answerUserDefaults(*m_messenger, reply);
        // configure() inside loadedFrom() also checks that the load succeeds: trouble with the
        // user defaults is logged but does not fail it.
        const auto dm = loadedFrom("{\"orgCode\":\"FILE\"}");
        QCOMPARE(dm->orgCode(), u"FILE"_s);
        QCOMPARE(mdmCopies(),
                 QStringList({u"DEBUG:loadValuesConfigurationProfiles: "_s + summary, u"DEBUG:Loaded entries: orgCode:FILE,"_s}));
    }

    void managedFileIsReadOnlyWhenTrusted_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("orgCode");
        // The three rows have the same owner and differ in write permission alone, so a single
        // extra write bit decides whether the file is used.
        QTest::newRow("0644") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) << u"X"_s;
        QTest::newRow("0664 group-writable")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther) << QString();
        QTest::newRow("0646 writable by others")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther) << QString();
    }

    void managedFileIsReadOnlyWhenTrusted()
    {
        QFETCH(int, permissions);
        QFETCH(QString, orgCode);
        REQUIRE_MANAGED_FILE_HOOKS();
        ScopedManagedFile managed("{\"orgCode\":\"X\"}", QFile::Permissions(permissions));
        // Has to be set before the load that prints the warning. It also makes the warning a
        // requirement, since QTest fails a test whose announced message does not come.
        if (orgCode.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not owned by root or is writable by others"_s));
        auto container = containerWith(nullptr);
        const auto dm = container->read(deviceManagementProvider);
        configure(*dm);
        // A refused file gives an empty code but not a failed load, which configure() has just
        // checked.
        QCOMPARE(dm->orgCode(), orgCode);
    }

    void unreadableManagedConfigurationFailsTheLoad()
    {
        auto source = std::make_shared<FixedConfiguration>("{\"orgCode\":\"X\"}");
        source->failing = true;
        auto container = containerWith(source);
        const auto dm = container->read(deviceManagementProvider);
        // Run directly, because configure() would report the expected failure as a failure of the
        // test.
        const auto outcome = ql::test::runToEnd(dm->configureDeviceManagement());
        QVERIFY(outcome->done);
        QCOMPARE(outcome->failureText(), u"managed configuration unreadable"_s);
        // After the failed load the reader counts as loaded with no values: the getter gives its
        // default and not the "please run" exception.
        QCOMPARE(dm->orgCode(), QString());
        QVERIFY(m_recorder->calls.isEmpty());
    }

    void laterLoadStartsAnew()
    {
        auto source = std::make_shared<FixedConfiguration>("{\"orgCode\":\"OLD\",\"isSSO\":true}");
        auto container = containerWith(source);
        const auto dm = container->read(deviceManagementProvider);
        configure(*dm);
        QCOMPARE(dm->isSSO(), true);
        // The new values leave out isSSO on purpose. If the second load merged into the first,
        // isSSO would still be true below.
        source->values = ordered_json::parse("{\"orgCode\":\"NEW\"}");
        configure(*dm);
        QCOMPARE(dm->orgCode(), u"NEW"_s);
        QCOMPARE(dm->isSSO(), false);
    }

    void eachKeyIsReportedToAnalytics()
    {
        loadedFrom("{\"orgCode\":\"X\",\"keepNotifyingUntilActioned\":true,\"foo\":1}");
        // Gives the event loop a turn so that pending analytics work can finish before the calls
        // are compared.
        QCoreApplication::processEvents();
        // Each key yields a property and then an event, in the order of the source, and the
        // unknown foo is included. The property's value is the fixed word "loaded", so the setting
        // itself is not sent.
        QCOMPARE(m_recorder->calls, QStringList({
                                        u"property mdm_orgCode=loaded"_s,
                                        u"event mdm_orgCode"_s,
                                        u"property mdm_keepNotifyingUntilActioned=loaded"_s,
                                        u"event mdm_keepNotifyingUntilActioned"_s,
                                        u"property mdm_foo=loaded"_s,
                                        u"event mdm_foo"_s,
                                    }));
        QCOMPARE(mdmCopies().last(), u"DEBUG:Loaded entries: orgCode:X,keepNotifyingUntilActioned:true,foo:****,"_s);
    }

    void analyticsFailureIsLogged()
    {
        m_recorder->failing = true;
        const auto dm = loadedFrom("{\"orgCode\":\"X\"}");
        QCoreApplication::processEvents();
        QCOMPARE(dm->orgCode(), u"X"_s);
        const QStringList errors = m_sink->lines().filter(u"ERROR [analytics error with orgCode ]  recorder offline"_s);
        // One line for the property and one for the event: the failure of the first call does not
        // keep the second from being tried.
        QCOMPARE(errors.size(), 2);
    }

    void providersYieldTheLoadedValues()
    {
        auto container = containerWith(std::make_shared<FixedConfiguration>(
            "{\"orgCode\":\"ACME\",\"duressCode\":\"9911\",\"safetyConnectionCountryCode\":\"+44\","
            "\"safetyConnectionPhoneNumber\":\"555\",\"locationTrackingOn\":\"true\",\"username\":\"u\","
            "\"password\":\"p\",\"isSSO\":false}"));
        // The container's own reader must be loaded before the providers below are read, since
        // they take their values from it.
        configure(*container->read(deviceManagementProvider));
        QCOMPARE(container->read(deviceManagementOrgCodeProvider), u"ACME"_s);
        QCOMPARE(container->read(deviceManagementDuressCodeProvider), u"9911"_s);
        QCOMPARE(container->read(deviceManagementSafetyCountryCodeProvider), u"+44"_s);
        QCOMPARE(container->read(deviceManagementSafetyPhoneNumberProvider), u"555"_s);
        QCOMPARE(container->read(deviceManagementLocationTrackingOnProvider), std::optional<bool>(true));
        // The JSON has no locationTrackingOn.Enforced, so this is the default, although
        // locationTrackingOn itself is set.
        QCOMPARE(container->read(deviceManagementLocationTrackingEnforcedProvider), false);
        QCOMPARE(container->read(deviceManagementUsernameProvider), u"u"_s);
        QCOMPARE(container->read(deviceManagementPasswordProvider), u"p"_s);
        QCOMPARE(container->read(deviceManagementIsSSOProvider), false);
    }

    void providerReadBeforeLoadingFails()
    {
        auto container = containerWith(std::make_shared<FixedConfiguration>("{\"orgCode\":\"ACME\"}"));
        // The exception of the unloaded reader passes through the provider and is not replaced by
        // a default.
        QVERIFY_THROWS_EXCEPTION(ql::Exception, container->read(deviceManagementOrgCodeProvider));
    }

    void autoLoginInProcess_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("started");
        // Either single sign-on or a user name together with a password starts the automatic
        // sign-in; a user name without a password does not.
        QTest::newRow("single sign-on alone") << QByteArray("{\"isSSO\":\"True\"}") << true;
        QTest::newRow("user name and password") << QByteArray("{\"username\":\"u\",\"password\":\"p\"}") << true;
        QTest::newRow("user name alone") << QByteArray("{\"username\":\"u\"}") << false;
        QTest::newRow("nothing managed") << QByteArray("{}") << false;
    }

    void autoLoginInProcess()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, started);
        auto container = containerWith(std::make_shared<FixedConfiguration>(json.constData()));
        configure(*container->read(deviceManagementProvider));
        QCOMPARE(container->read(isAutoLoginInProcessProvider), started);
        // finish() ends the state for the rest of the container's life as tested here, and leaves
        // it false where it was false from the start.
        container->notifier(isAutoLoginInProcessProvider)->finish();
        QCOMPARE(container->read(isAutoLoginInProcessProvider), false);
    }

    void companyCodeUri_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("uri");
        QTest::newRow("plain") << u"ACME"_s << u"?companycode=ACME"_s;
        // The code is percent-encoded as UTF-8, so "&", "=" and "+" cannot be taken for query
        // syntax. The last character becomes two bytes, C3 and A9, and the blank becomes %20, not
        // "+".
        QTest::newRow("reserved characters") << u"a b&c=d+e/\u00e9"_s << u"?companycode=a%20b%26c%3Dd%2Be%2F%C3%A9"_s;
        // The parameter is still written, with nothing after the equals sign.
        QTest::newRow("empty") << QString() << u"?companycode="_s;
    }

    void companyCodeUri()
    {
        QFETCH(QString, code);
        QFETCH(QString, uri);
        QCOMPARE(ql::DeviceManagementStringExtensions::toCompanyCodeUri(code), uri);
    }
};

#include "tst_device_management.moc"

} // namespace QL_FILE_SCOPE

// Creates a QCoreApplication, whose event loop the tests need for processEvents(), without a GUI.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestDeviceManagement)
