/*
 * Exercises two plugins end to end over an in-process BinaryMessenger, one that answers with
 * stored user defaults and one that reports and requests camera and microphone permission. A test
 * prepares JSON files or fakes, registers the plugin, sends a message on its channel and runs the
 * event loop until the reply arrives. The user defaults tests share a managed file in a temporary
 * folder and two environment variables, which initTestCase sets before the first test and cleanup
 * and a scope guard bring back to a known state. The permission tests share nothing: they build
 * their own messenger, registry, fakes and state file.
 */
#include "capture_stdout.h"
#include "channel_test_helpers.h"

#include "kit/temp_home.h"
#include "ql_macos_permission_handler/plugin.h"
#include "ql_macos_userdefaults_standard/plugin.h"
#include "ql_macos_userdefaults_standard/user_defaults_store.h"
#include "ql_platform_channels/plugin_registry.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::channels;
using namespace ql::plugins;
using ql::test::invokeAndWait;

namespace {

// Stands in for the system prompt. It keeps the callback instead of answering at once, so a test
// can look at what happens while the prompt is still open and then decide the outcome with
// answer().
struct FakePrompt : PermissionPrompt {
    void ask(MediaType type, std::function<void(std::optional<bool>)> answer) override
    {
        asked.append(type);
        // There is room for one callback: a second ask() before answer() would replace the first,
        // whose requester would then get no reply.
        pending = std::move(answer);
    }
    // Needs an ask() still waiting for its answer, because calling an empty std::function throws.
    // The optional has three outcomes: true for allowed, false for refused, and nullopt for a
    // prompt that ended without an answer.
    void answer(std::optional<bool> granted)
    {
        // The member is emptied before the callback runs, so a callback that leads to another
        // ask() can store a new one without it being wiped afterwards. The explicit nullptr
        // matters because a moved-from std::function has an unspecified state, and tests compare
        // pending with nullptr.
        auto callback = std::move(pending);
        pending = nullptr;
        callback(granted);
    }
    QList<MediaType> asked;
    std::function<void(std::optional<bool>)> pending;
};

// Reports both devices as present unless a test clears a flag. Any type other than Video is
// answered with the microphone flag.
struct FakeDevices : CaptureDevices {
    bool hasDevice(MediaType type) const override { return type == MediaType::Video ? camera : microphone; }
    bool camera = true;
    bool microphone = true;
};

// Records which pages were requested, in order, and opens nothing on the machine that runs the
// tests.
struct FakeSettings : PrivacySettingsOpener {
    void openPrivacyPage(MediaType type) override { opened.append(type); }
    QList<MediaType> opened;
};

// Creates missing parent folders and replaces earlier content. A failed QVERIFY in here marks the
// test as failed but returns from this helper alone, so the calling test carries on.
void writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // The mode is set explicitly at the end because the one given at creation depends on the umask
    // of the process, and the managed file tests depend on the exact bits.
    QVERIFY(file.setPermissions(permissions));
}

// Mode 0600 in octal; the constant after it is 0644. Neither lets group or others write, so a test
// adds WriteGroup or WriteOther itself when it needs that.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kReadableByAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

EncodableValue text(const char* utf8)
{
    return EncodableValue(QString::fromUtf8(utf8));
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data fills
// the table for the slot of the same name without the suffix, which then runs once per row.
class TestNativePlugins : public QObject {
    Q_OBJECT

private:
    // Sends one message and waits for the answer. Two cases give nullopt: a reply that came back
    // empty, and no reply before spinUntil gave up.
    std::optional<EncodableValue> askUserDefaults(BinaryMessenger& messenger, const EncodableValue& message = {})
    {
        // The outer optional tells whether the callback ran, the inner one is what it received.
        // With a single optional, an empty reply would look like no reply and the wait would go on
        // until it gave up.
        std::optional<std::optional<EncodableValue>> reply;
        BasicMessageChannel(&messenger, userDefaultsChannelName()).send(message, [&](const std::optional<EncodableValue>& r) {
            reply = r;
        });
        ql::test::spinUntil([&] { return reply.has_value(); });
        return reply ? *reply : std::nullopt;
    }

    // The registry is gone when this returns, yet callers send their messages afterwards, so what
    // the registration installs has to outlast the registry. The messenger belongs to the caller
    // and must stay alive for the exchange.
    void registerUserDefaults(BinaryMessenger& messenger)
    {
        PluginRegistry registry(&messenger);
        QlMacosUserdefaultsStandardPlugin::registerWithRegistrar(registry.registrarForPlugin(userDefaultsPluginClassName()));
    }

    QString managedFile() const { return m_dir.filePath(u"etc/managed.json"_s); }

    // Lives as long as the test object, so the path put into the environment once stays valid for
    // all test functions.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"Quillorane"_s);
        QCoreApplication::setApplicationName(u"Quillorane"_s);
#if !defined(QL_TEST_HOOKS)
        // A skip in initTestCase makes Qt Test leave out the remaining functions of the class too,
        // so without the hooks the permission tests do not run either.
        QSKIP("this build does not let tests name the managed file");
#endif
        // Both variables are in place before the first store is read. The second one is changed by
        // managedFileOverlaysUserFile alone, which sets it back to 1.
        qputenv("QUILLORANE_MANAGED_FILE", managedFile().toUtf8());
        qputenv("QUILLORANE_TEST_TRUST_OWN_MANAGED_FILE", "1");
    }

    // Qt Test calls this after each test function and each data row. Without it, a managed file
    // left by one row would overlay the entries of the next test. Removing a file that is not
    // there just returns false, which is ignored.
    void cleanup()
    {
        QFile::remove(managedFile());
    }

    // Texts, booleans and integers go into the reply. Reals, arrays and objects are left out of it
    // and printed to standard output as JSON, one after another in the order of the file.
    void userDefaultsKeepIntegersTextsAndBooleans()
    {
        ql::test::TempHome home;
        writeFile(
            UserDefaultsStore::userDefaultsFilePath(),
            "{\"name\": \"Ada\", \"count\": 3, \"enabled\": true, \"ratio\": 2.5, \"tags\": [\"a\", \"b\"],\n                \"big\": 5000000000, \"whole real\": 7.0, \"nested\": {\"k\": 1}}",
            kOwnerOnly);
        BinaryMessenger messenger;
        registerUserDefaults(messenger);

        // Capturing starts after registration and ends once the reply is here, so the bytes
        // compared below come from handling this one request.
        ql::test::CaptureStdout output;
        const auto reply = askUserDefaults(messenger);
        const QByteArray printed = output.take();

        QVERIFY(reply);
        // The count 3 fits 32 bits and is expected as qint32, while 5000000000 is above 2147483647
        // and must arrive as qint64 instead of being cut or turned into a real.
        const EncodableValue expected(EncodableList {EncodableValue(EncodableMap {
            {text("name"), text("Ada")},
            {text("count"), EncodableValue(qint32(3))},
            {text("enabled"), EncodableValue(true)},
            {text("big"), EncodableValue(qint64(5000000000LL))},
        })});
        QVERIFY(*reply == expected);
        // The value 7.0 is printed and not replied as the integer 7, so a number written with a
        // fraction counts as a real even when the fraction is zero. Arrays and objects are
        // indented by four spaces.
        QCOMPARE(printed, QByteArray("2.5\n[\n    \"a\",\n    \"b\"\n]\n7.0\n{\n    \"k\": 1\n}\n"));
    }

    // With neither file written, the reply is still a list holding one empty map, not an empty
    // list and not null. The text sent along shows that the content of the request does not
    // matter.
    void emptyStoreStillGivesOneElementList()
    {
        ql::test::TempHome home;
        BinaryMessenger messenger;
        registerUserDefaults(messenger);
        const auto reply = askUserDefaults(messenger, text("any request"));
        QVERIFY(reply);
        QVERIFY(*reply == EncodableValue(EncodableList {EncodableValue(EncodableMap {})}));
    }

    // The managed file counts when group and others cannot write to it and its owner is accepted.
    // The last row has the same mode as the first and differs in trustOwnFile alone, so there it
    // is the owner that decides.
    void managedFileOverlaysUserFile_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("trustOwnFile");
        QTest::addColumn<bool>("managedUsed");
        QTest::newRow("owner-writable only: used") << int(kReadableByAll) << true << true;
        QTest::newRow("group-writable: ignored") << int(kReadableByAll | QFileDevice::WriteGroup) << true << false;
        QTest::newRow("world-writable: ignored") << int(kReadableByAll | QFileDevice::WriteOther) << true << false;
        QTest::newRow("owned by an ordinary user: ignored") << int(kReadableByAll) << false << false;
    }

    // Managed entries win over the user's. In the accepted case orgCode changes from mine to
    // managed, a stays 1 because the managed file does not name it, and b is added. In the refused
    // cases the reply is the user's file unchanged.
    void managedFileOverlaysUserFile()
    {
        QFETCH(int, permissions);
        QFETCH(bool, trustOwnFile);
        QFETCH(bool, managedUsed);
        ql::test::TempHome home;
        qputenv("QUILLORANE_TEST_TRUST_OWN_MANAGED_FILE", trustOwnFile ? "1" : "0");
        // A failing check returns from the function early. The guard still runs then, so later
        // rows and tests do not inherit the value 0.
        const auto restoreTrust = qScopeGuard([] { qputenv("QUILLORANE_TEST_TRUST_OWN_MANAGED_FILE", "1"); });
        writeFile(UserDefaultsStore::userDefaultsFilePath(), "{\"orgCode\": \"mine\", \"a\": 1}", kOwnerOnly);
        writeFile(managedFile(), "{\"b\": false, \"orgCode\": \"managed\"}", QFileDevice::Permissions(permissions));
        // Run as root, the test's file would be root's: hand it to an ordinary user.
        if (!trustOwnFile && ::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(managedFile()).constData(), 65534, 65534), 0);
        BinaryMessenger messenger;
        registerUserDefaults(messenger);
        // The expectation has to be registered before the request that triggers the warning. It
        // also works as a check: Qt Test fails the function if the announced message does not
        // appear.
        if (!managedUsed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Managed file .* ignored$"_s));

        const auto reply = askUserDefaults(messenger);
        QVERIFY(reply);
        const EncodableMap expected =
            managedUsed ? EncodableMap {{text("orgCode"), text("managed")},
                                        {text("a"), EncodableValue(qint32(1))},
                                        {text("b"), EncodableValue(false)}}
                        : EncodableMap {{text("orgCode"), text("mine")}, {text("a"), EncodableValue(qint32(1))}};
        QVERIFY(*reply == EncodableValue(EncodableList {EncodableValue(expected)}));
    }

    // The user file is valid JSON but an array, the managed one does not parse at all. Both must
    // lead to a warning and to no entries, not to an error for the caller.
    void unreadableFilesAreIgnored()
    {
        ql::test::TempHome home;
        writeFile(UserDefaultsStore::userDefaultsFilePath(), "[1, 2]", kOwnerOnly);
        writeFile(managedFile(), "{not json", kReadableByAll);
        // One call swallows one message, and both files produce a warning with this ending, hence
        // the same expectation twice.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not a JSON object; ignored$"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not a JSON object; ignored$"_s));
        QVERIFY(UserDefaultsStore::standard().entries().empty());
    }

    // Setting up the channel with a null api takes away the handler that registration had
    // installed, so the request ends without a value. The order matters: registering afterwards
    // would install the handler again.
    void userDefaultsWithoutApiGetNoReply()
    {
        BinaryMessenger messenger;
        registerUserDefaults(messenger);
        QlMacOsUserDefaultsStandardApiSetup::setUp(&messenger, nullptr);
        QVERIFY(!askUserDefaults(messenger));
    }

    // The numbers are 0 for not yet asked, 1 for restricted, 2 for refused and 3 for allowed. A
    // missing device outranks a kept answer: camera 3 without a camera gives 1. Kept values that
    // are out of range (9) or not a number ("x") count as not asked.
    void permissionStatuses_data()
    {
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<int>("cameraStatus");
        QTest::addColumn<int>("microphoneStatus");
        QTest::newRow("nobody asked") << QByteArray() << true << true << 0 << 0;
        QTest::newRow("kept answers") << QByteArray("{\"camera\": 3, \"microphone\": 2}") << true << true << 3 << 2;
        QTest::newRow("no devices: restricted") << QByteArray("{\"camera\": 3}") << false << false << 1 << 1;
        QTest::newRow("unknown kept values") << QByteArray("{\"camera\": 9, \"microphone\": \"x\"}") << true << true << 0 << 0;
    }

    void permissionStatuses()
    {
        QFETCH(QByteArray, kept);
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        QFETCH(int, cameraStatus);
        QFETCH(int, microphoneStatus);
        QTemporaryDir dir;
        const QString stateFile = dir.filePath(u"permissions.json"_s);
        // The first row runs without any state file, which must read the same as a file without
        // answers.
        if (!kept.isEmpty())
            writeFile(stateFile, kept, kOwnerOnly);
        auto devices = std::make_shared<FakeDevices>();
        devices->camera = camera;
        devices->microphone = microphone;
        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        QlMacosPermissionHandlerPlugin::registerWithRegistrar(
            registry.registrarForPlugin(permissionPluginClassName()),
            {std::make_shared<FakePrompt>(), devices, std::make_shared<FakeSettings>(), stateFile});

        const auto cameraReply = invokeAndWait(messenger, permissionChannelName(), u"getCameraPermissionStatus"_s);
        const auto microphoneReply = invokeAndWait(messenger, permissionChannelName(), u"getMicrophonePermissionStatus"_s);
        QVERIFY(cameraReply && microphoneReply);
        QVERIFY(cameraReply->result == EncodableValue(qint32(cameraStatus)));
        QVERIFY(microphoneReply->result == EncodableValue(qint32(microphoneStatus)));
    }

    // Covers the three states that need no prompt: allowed earlier gives true, refused earlier
    // gives false, and a missing device gives false even though nothing was kept.
    void requestsAnswerAtOnceWhenDetermined_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<bool>("hasDevice");
        QTest::addColumn<bool>("granted");
        QTest::newRow("camera granted earlier") << u"requestCameraPermission"_s << QByteArray("{\"camera\": 3}") << true << true;
        QTest::newRow("microphone refused earlier")
            << u"requestMicrophonePermission"_s << QByteArray("{\"microphone\": 2}") << true << false;
        QTest::newRow("microphone restricted") << u"requestMicrophonePermission"_s << QByteArray() << false << false;
    }

    // No one calls answer() on the prompt here, so the reply can come only from the kept state or
    // the device check. The empty asked list confirms that the user was not bothered.
    void requestsAnswerAtOnceWhenDetermined()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, kept);
        QFETCH(bool, hasDevice);
        QFETCH(bool, granted);
        QTemporaryDir dir;
        const QString stateFile = dir.filePath(u"permissions.json"_s);
        if (!kept.isEmpty())
            writeFile(stateFile, kept, kOwnerOnly);
        auto prompt = std::make_shared<FakePrompt>();
        auto devices = std::make_shared<FakeDevices>();
        devices->camera = devices->microphone = hasDevice;
        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        QlMacosPermissionHandlerPlugin::registerWithRegistrar(registry.registrarForPlugin(permissionPluginClassName()),
                                                              {prompt, devices, std::make_shared<FakeSettings>(), stateFile});

        const auto reply = invokeAndWait(messenger, permissionChannelName(), method);
        QVERIFY(reply);
        QCOMPARE(reply->kind, MethodResponse::Kind::Success);
        QVERIFY(reply->result == EncodableValue(granted));
        QVERIFY(prompt->asked.isEmpty());
    }

    void undeterminedRequestPromptsOnceAndKeepsTheAnswer_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("allowed") << true;
        QTest::newRow("refused") << false;
    }

    // Follows one permission through its life: two requests share a prompt, one answer serves
    // both, and the answer is then kept, so that later status calls and requests are settled
    // without asking again.
    void undeterminedRequestPromptsOnceAndKeepsTheAnswer()
    {
        QFETCH(bool, granted);
        QTemporaryDir dir;
        // The state folder does not exist at this point and nothing in the test creates it, unlike
        // the other tests, where the file lies directly in the temporary folder.
        const QString stateFile = dir.filePath(u"state/permissions.json"_s);
        auto prompt = std::make_shared<FakePrompt>();
        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        QlMacosPermissionHandlerPlugin::registerWithRegistrar(
            registry.registrarForPlugin(permissionPluginClassName()),
            {prompt, std::make_shared<FakeDevices>(), std::make_shared<FakeSettings>(), stateFile});

        // Two requests while the prompt is open (one with arguments, which are ignored): one prompt.
        QList<MethodResponse> replies;
        const MethodChannel channel(&messenger, permissionChannelName());
        channel.invokeMethod(u"requestCameraPermission"_s, {}, [&](const MethodResponse& r) { replies.append(r); });
        channel.invokeMethod(u"requestCameraPermission"_s, EncodableValue(EncodableList {text("x")}),
                             [&](const MethodResponse& r) { replies.append(r); });
        QVERIFY(ql::test::spinUntil([&] { return prompt->pending != nullptr; }));
        // The prompt opens on the first request. These extra rounds let the second one reach the
        // plugin as well, so that the checks below would notice a second prompt or an early reply.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(prompt->asked, QList<MediaType> {MediaType::Video});
        QVERIFY(replies.isEmpty());

        prompt->answer(granted);
        QVERIFY(ql::test::spinUntil([&] { return replies.size() == 2; }));
        for (const MethodResponse& reply : replies)
            QVERIFY(reply.result == EncodableValue(granted));

        const auto status = invokeAndWait(messenger, permissionChannelName(), u"getCameraPermissionStatus"_s);
        QVERIFY(status->result == EncodableValue(qint32(granted ? 3 : 2)));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Masking drops the owner's bits, so the check is about group and others alone: 0600
        // leaves nothing, while 0644 would leave the two read bits and fail.
        QCOMPARE(QFile(stateFile).permissions() & others, QFileDevice::Permissions());
        const auto again = invokeAndWait(messenger, permissionChannelName(), u"requestCameraPermission"_s);
        QVERIFY(again->result == EncodableValue(granted));
        QCOMPARE(prompt->asked.size(), 1);
        // Answers are kept per media type: settling the camera leaves the microphone at 0, not yet
        // asked.
        const auto microphone = invokeAndWait(messenger, permissionChannelName(), u"getMicrophonePermissionStatus"_s);
        QVERIFY(microphone->result == EncodableValue(qint32(0)));
    }

    // A prompt that ends without an answer gives the caller false, like a refusal, but nothing is
    // written. A later request can therefore ask again, whereas a real refusal is kept as 2.
    void promptWithoutAnswerKeepsNothing()
    {
        QTemporaryDir dir;
        const QString stateFile = dir.filePath(u"permissions.json"_s);
        auto prompt = std::make_shared<FakePrompt>();
        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        QlMacosPermissionHandlerPlugin::registerWithRegistrar(
            registry.registrarForPlugin(permissionPluginClassName()),
            {prompt, std::make_shared<FakeDevices>(), std::make_shared<FakeSettings>(), stateFile});
        std::optional<MethodResponse> reply;
        MethodChannel(&messenger, permissionChannelName())
            .invokeMethod(u"requestMicrophonePermission"_s, {}, [&](const MethodResponse& r) { reply = r; });
        QVERIFY(ql::test::spinUntil([&] { return prompt->pending != nullptr; }));
        prompt->answer(std::nullopt);
        QVERIFY(ql::test::spinUntil([&] { return reply.has_value(); }));
        QVERIFY(reply->result == EncodableValue(false));
        QVERIFY(!QFile::exists(stateFile));
    }

    void otherPermissionMethods_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("kind");
        QTest::addColumn<EncodableValue>("result");
        QTest::addColumn<QList<MediaType>>("opened");
        // The expected text is taken from QSysInfo on the same machine, so the row holds on
        // whatever system runs the test.
        QTest::newRow("platform version") << u"getPlatformVersion"_s << int(MethodResponse::Kind::Success)
                                          << EncodableValue(QSysInfo::prettyProductName()) << QList<MediaType> {};
        QTest::newRow("camera settings") << u"openSystemPreferencesOnCameraPage"_s << int(MethodResponse::Kind::Success)
                                         << EncodableValue(true) << QList<MediaType> {MediaType::Video};
        QTest::newRow("microphone settings") << u"openSystemPreferencesOnMicrophonePage"_s << int(MethodResponse::Kind::Success)
                                             << EncodableValue(true) << QList<MediaType> {MediaType::Audio};
        QTest::newRow("unknown method") << u"requestLocationPermission"_s << int(MethodResponse::Kind::NotImplemented)
                                        << EncodableValue() << QList<MediaType> {};
    }

    // An integer argument goes along with each call although none of these methods needs one; it
    // must not change the result. For the unknown method the result stays a null value and no
    // settings page is opened.
    void otherPermissionMethods()
    {
        QFETCH(QString, method);
        QFETCH(int, kind);
        QFETCH(EncodableValue, result);
        QFETCH(QList<MediaType>, opened);
        QTemporaryDir dir;
        auto settings = std::make_shared<FakeSettings>();
        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        QlMacosPermissionHandlerPlugin::registerWithRegistrar(
            registry.registrarForPlugin(permissionPluginClassName()),
            {std::make_shared<FakePrompt>(), std::make_shared<FakeDevices>(), settings, dir.filePath(u"permissions.json"_s)});
        const auto reply = invokeAndWait(messenger, permissionChannelName(), method, EncodableValue(qint32(1)));
        QVERIFY(reply);
        QCOMPARE(int(reply->kind), kind);
        QVERIFY(reply->result == result);
        QCOMPARE(settings->opened, opened);
    }
};

#include "tst_native_plugins.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests with a QCoreApplication, which provides the event loop the replies need without
// requiring a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestNativePlugins)
