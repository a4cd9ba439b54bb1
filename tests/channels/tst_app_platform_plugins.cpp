/*
 * Runs the app's typed user-defaults and permission clients against native sides in the same
 * process, joined by a BinaryMessenger. A test sets up a native side (the real plug-in, the
 * generated set-up with a stub, or a handler with a canned answer), runs the client's task to its
 * end with runToEnd(), then looks at the value or the exception. Clients get their messenger
 * either through the constructor or through setDefaultMessenger(), which is state shared by the
 * whole process. A test that sets the default therefore has to clear it again, because its
 * messenger is a local that ends with the test.
 */
#include "channel_test_helpers.h"

#include "kit/task_outcome.h"
#include "kit/temp_home.h"
#include "platform_plugins/channel_calls.h"
#include "platform_plugins/platform_exception.h"
#include "platform_plugins/ql_macos_permission_handler.h"
#include "platform_plugins/ql_macos_user_defaults_standard_api.h"
#include "ql_macos_userdefaults_standard/plugin.h"
#include "ql_macos_userdefaults_standard/user_defaults_store.h"
#include "ql_platform_channels/plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::channels;
using ql::platform_plugins::MissingPluginException;
using ql::platform_plugins::PlatformException;
using ql::platform_plugins::QlMacOsUserDefaultsStandardApi;
using ql::platform_plugins::QlMacosPermissionHandler;
using ql::test::failureAs;
using ql::test::runToEnd;

namespace {

/// A native side that answers the typed user-defaults channel with a fixed reply.
void answerUserDefaults(BinaryMessenger& messenger, EncodableValue reply)
{
    // The channel object is a temporary: the handler is held by the messenger and still answers
    // after this statement. It takes its own copy of the reply for the same reason.
    BasicMessageChannel(&messenger, ql::plugins::userDefaultsChannelName())
        .setMessageHandler([reply](const EncodableValue&, MessageReply send) { send(reply); });
}

/// A native permission side that answers every call with `response` and keeps the calls in `calls`.
void answerPermission(BinaryMessenger& messenger, MethodResponse response,
                      std::shared_ptr<QList<MethodCall>> calls = std::make_shared<QList<MethodCall>>())
{
    // A second call for the same messenger replaces the first handler; permissionFailures() relies
    // on this to change the answer midway.
    MethodChannel(&messenger, u"ql_macos_permission_handler"_s)
        .setMethodCallHandler([response, calls](const MethodCall& call, MethodResult result) {
            // The list is shared with the test, which reads it after the handler has run. With the
            // default argument the calls land in a list that nobody else holds.
            calls->append(call);
            switch (response.kind) {
            case MethodResponse::Kind::Success:
                result.success(response.result);
                break;
            case MethodResponse::Kind::Error:
                result.error(response.code, response.message, response.details);
                break;
            case MethodResponse::Kind::NotImplemented:
                result.notImplemented();
                break;
            }
        });
}

// Fails at once, inside the call, with all three error fields filled, so that a test can follow
// each one to the app side.
struct ErrorApi : ql::plugins::QlMacOsUserDefaultsStandardApi {
    void getStandardUserDefaults(std::function<void(const ql::plugins::UserDefaultsResult&)> completion) override
    {
        ql::plugins::UserDefaultsResult result;
        result.code = u"E42"_s;
        result.message = u"store locked"_s;
        result.details = EncodableValue(EncodableList {EncodableValue(qint32(7))});
        completion(result);
    }
};

} // namespace

class TestAppPlatformPlugins : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"Quillorane"_s);
        QCoreApplication::setApplicationName(u"Quillorane"_s);
        // Set before a test creates a store: the path leads to no file, so the values a test
        // expects come from the user file it writes itself.
        qputenv("QUILLORANE_MANAGED_FILE", "/nonexistent/managed.json");
    }

    void readsUserDefaultsFromThePlugin()
    {
        ql::test::TempHome home;
        const QString path = ql::plugins::UserDefaultsStore::userDefaultsFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The values cover the types that must survive the way: 5 fits an int, while 8589934592 is
        // 2 to the power of 33 and needs 64 bits, so it is expected as a qlonglong.
        file.write("{\"orgCode\": \"ACME\", \"pollingIntervalMinutes\": 5, \"isSSO\": true, \"big\": 8589934592}");
        file.close();

        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        ql::plugins::QlMacosUserdefaultsStandardPlugin::registerWithRegistrar(
            registry.registrarForPlugin(ql::plugins::userDefaultsPluginClassName()));
        // The client below is built without a messenger and so uses the default one. It is cleared
        // before the first check, since a failing QVERIFY or QCOMPARE leaves the function at once
        // and would skip the clearing.
        ql::platform_plugins::setDefaultMessenger(&messenger);
        const auto outcome = runToEnd(QlMacOsUserDefaultsStandardApi().getStandardUserDefaults());
        ql::platform_plugins::setDefaultMessenger(nullptr);

        QVERIFY(outcome->value);
        const QVariantMap expected {
            {u"orgCode"_s, u"ACME"_s}, {u"pollingIntervalMinutes"_s, 5}, {u"isSSO"_s, true}, {u"big"_s, qlonglong(8589934592LL)}};
        QCOMPARE(*outcome->value, expected);
        // QVariant compares numbers by value across types, so the map comparison above would also
        // accept 5 as a qlonglong. The type ids are checked for that reason.
        QCOMPARE(outcome->value->value(u"pollingIntervalMinutes"_s).typeId(), QMetaType::Int);
        QCOMPARE(outcome->value->value(u"isSSO"_s).typeId(), QMetaType::Bool);
    }

    void userDefaultsFailures_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<EncodableValue>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The reply column is not used in this row: no handler is installed.
        QTest::newRow("plug-in not registered")
            << false << EncodableValue() << u"channel-error"_s << u"Unable to establish connection on channel."_s;
        // A handler that answers with a null value must look to the caller just like a channel
        // nobody listens on.
        QTest::newRow("null reply") << true << EncodableValue() << u"channel-error"_s
                                    << u"Unable to establish connection on channel."_s;
        // A list of one element is a result, and its element is the map. Null in that place is an
        // error of its own, distinct from a null reply.
        QTest::newRow("null map") << true << EncodableValue(EncodableList {EncodableValue()}) << u"null-error"_s
                                  << u"Host platform returned null value for non-null return value."_s;
        // A list of three is an error: code, message, details. The details are left to
        // nativeErrorCarriesItsDetails().
        QTest::newRow("error list") << true
                                    << EncodableValue(EncodableList {EncodableValue(u"E1"_s), EncodableValue(u"broken"_s),
                                                                     EncodableValue(u"more"_s)})
                                    << u"E1"_s << u"broken"_s;
    }

    void userDefaultsFailures()
    {
        QFETCH(bool, registered);
        QFETCH(EncodableValue, reply);
        QFETCH(QString, code);
        QFETCH(QString, message);
        BinaryMessenger messenger;
        if (registered)
            answerUserDefaults(messenger, reply);
        const auto outcome = runToEnd(QlMacOsUserDefaultsStandardApi(&messenger).getStandardUserDefaults());
        const auto failure = failureAs<PlatformException>(*outcome);
        QVERIFY(failure);
        QCOMPARE(failure->code(), code);
        // The exception's message is optional, so the expected text is wrapped to give QCOMPARE
        // two operands of one type.
        QCOMPARE(failure->message(), std::optional<QString>(message));
    }

    void nativeErrorCarriesItsDetails()
    {
        BinaryMessenger messenger;
        // Uses the native side's own set-up instead of a hand-made list, so the error is packed by
        // the code that a real plug-in would use and unpacked by the client.
        ql::plugins::QlMacOsUserDefaultsStandardApiSetup::setUp(&messenger, std::make_shared<ErrorApi>());
        const auto outcome = runToEnd(QlMacOsUserDefaultsStandardApi(&messenger).getStandardUserDefaults());
        const auto failure = failureAs<PlatformException>(*outcome);
        QVERIFY(failure);
        QCOMPARE(failure->code(), u"E42"_s);
        QCOMPARE(failure->message(), std::optional<QString>(u"store locked"_s));
        // The qint32 7 inside an EncodableList arrives as an int inside a QVariantList: the
        // details are converted at depth, not just at the top.
        QCOMPARE(failure->details(), QVariant(QVariantList {7}));
    }

    void permissionAnswers_data()
    {
        QTest::addColumn<EncodableValue>("result");
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << EncodableValue(true) << true;
        QTest::newRow("refused") << EncodableValue(false) << false;
        // A null answer is no failure here: the task ends with the value false.
        QTest::newRow("null counts as refused") << EncodableValue() << false;
    }

    void permissionAnswers()
    {
        QFETCH(EncodableValue, result);
        QFETCH(bool, granted);
        BinaryMessenger messenger;
        const auto calls = std::make_shared<QList<MethodCall>>();
        answerPermission(messenger, MethodResponse::success(result), calls);
        ql::platform_plugins::setDefaultMessenger(&messenger);
        const auto camera = runToEnd(QlMacosPermissionHandler().requestCameraPermission());
        const auto microphone = runToEnd(QlMacosPermissionHandler().requestMicrophonePermission());
        // Cleared before the checks, which may leave the function early.
        ql::platform_plugins::setDefaultMessenger(nullptr);
        QCOMPARE(camera->value, std::optional<bool>(granted));
        QCOMPARE(microphone->value, std::optional<bool>(granted));
        // One native call for each request, in the order they were made, and without arguments.
        QCOMPARE(calls->size(), 2);
        QCOMPARE(calls->at(0).method, u"requestCameraPermission"_s);
        QCOMPARE(calls->at(1).method, u"requestMicrophonePermission"_s);
        QVERIFY(calls->at(0).arguments.isNull() && calls->at(1).arguments.isNull());
    }

    void permissionFailures()
    {
        BinaryMessenger messenger;
        ql::platform_plugins::setDefaultMessenger(&messenger);
        // The missing message must stay missing: std::nullopt is expected back, not an empty
        // string.
        answerPermission(messenger, MethodResponse::error(u"BUSY"_s, std::nullopt, EncodableValue(qint32(3))));
        const auto error = failureAs<PlatformException>(*runToEnd(QlMacosPermissionHandler().requestCameraPermission()));
        QVERIFY(error);
        QCOMPARE(error->code(), u"BUSY"_s);
        QCOMPARE(error->message(), std::nullopt);
        QCOMPARE(error->details(), QVariant(3));

        // Takes the place of the BUSY handler. "Not implemented" must surface as an exception type
        // of its own, so that callers can tell an absent plug-in from one that failed.
        answerPermission(messenger, MethodResponse::notImplemented());
        QVERIFY(failureAs<MissingPluginException>(*runToEnd(QlMacosPermissionHandler().requestMicrophonePermission())));
        ql::platform_plugins::setDefaultMessenger(nullptr);
    }
};

#include "tst_app_platform_plugins.moc"

} // namespace QL_FILE_SCOPE

// Replies come through the event loop, so an application object is needed, but no display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAppPlatformPlugins)
