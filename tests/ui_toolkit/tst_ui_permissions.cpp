// The camera and microphone requests and their providers over the real permission channel, with a
// native side on the channel that answers as the plug-in does.
#include "kernel/providers/provider_container.h"
#include "kit/task_outcome.h"
#include "platform_plugins/channel_calls.h"
#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/method_channel.h"
#include "ql_ui_toolkit/permission_requests.h"

#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace ql::ui;
using namespace Qt::StringLiterals;
using channels::BinaryMessenger;
using channels::EncodableValue;
using channels::MethodCall;
using channels::MethodChannel;
using channels::MethodResult;
using test::observe;
using test::runToEnd;
using test::spinUntil;

namespace {

// These names are the keys of the native side's maps as well as the calls the tests expect, so
// both sides have to use the same spelling.
const QString cameraMethod = u"requestCameraPermission"_s;
const QString microphoneMethod = u"requestMicrophonePermission"_s;

/// The plug-in's side of the channel: one kept state per device kind. A request while nothing is
/// decided opens one prompt per kind; every request made meanwhile gets the member's answer, which is
/// then kept.
class NativePermissions {
public:
    // The test tables carry these as int and cast them back. Only NotDetermined leads to a prompt;
    // Restricted and Denied both answer false.
    enum Status { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

    explicit NativePermissions(BinaryMessenger& messenger) : m_channel(&messenger, u"ql_macos_permission_handler"_s)
    {
        m_channel.setMethodCallHandler([this](const MethodCall& call, MethodResult result) { handle(call, std::move(result)); });
    }
    // The handler captures `this`, and the messenger outlives this object, so the handler is
    // removed before a later message could reach a destroyed object.
    ~NativePermissions() { m_channel.setMethodCallHandler({}); }

    // Tests write this directly to preset a decision. Its keys also define which methods are
    // known.
    std::map<QString, Status> status {{cameraMethod, NotDetermined}, {microphoneMethod, NotDetermined}};
    QStringList calls;
    // Counts prompts opened, not requests: two requests waiting on one prompt add 1.
    int prompts = 0;

    // Finding the key is not enough, because answerPrompt leaves an empty list behind.
    bool prompting(const QString& method) const
    {
        const auto it = m_waiting.find(method);
        return it != m_waiting.end() && !it->second.empty();
    }
    // `at` is reached only when prompting has found the key, so it cannot throw.
    qsizetype waiting(const QString& method) const { return prompting(method) ? m_waiting.at(method).size() : 0; }

    void answerPrompt(const QString& method, bool granted)
    {
        // Stored before the results are sent, so a request made by code that resumes on an answer
        // meets the decision instead of opening a new prompt.
        status[method] = granted ? Authorized : Denied;
        // The list is swapped out first, so a request arriving during the loop cannot alter the
        // vector being walked.
        for (MethodResult& result : std::exchange(m_waiting[method], {}))
            result.success(EncodableValue(granted));
    }

private:
    void handle(const MethodCall& call, MethodResult result)
    {
        // Recorded before any check, so even a refused call shows up in the tests' comparisons.
        calls.append(call.method);
        const auto it = status.find(call.method);
        // A call that carries arguments is refused like an unknown method, so a caller that starts
        // sending some makes the tests fail.
        if (it == status.end() || !call.arguments.isNull()) {
            result.notImplemented();
            return;
        }
        if (it->second != NotDetermined) {
            result.success(EncodableValue(it->second == Authorized));
            return;
        }
        // The lookup creates an empty list on first use. The count rises only while the list is
        // empty, so a second request joins the open prompt.
        auto& waiting = m_waiting[call.method];
        if (waiting.empty())
            ++prompts;
        waiting.push_back(std::move(result));
    }

    MethodChannel m_channel;
    // Results still owed an answer, by method; an empty list means the same as no entry.
    std::map<QString, std::vector<MethodResult>> m_waiting;
};

// Every kind but camera maps to the microphone, so location must not be passed here.
const FutureProvider<bool>& providerFor(PermissionKind kind)
{
    return kind == PermissionKind::camera ? requestCameraPermissionProvider : requestMicrophonePermissionProvider;
}

QString methodFor(PermissionKind kind)
{
    return kind == PermissionKind::camera ? cameraMethod : microphoneMethod;
}

/// One request through the named entry point; the providers are read through `container`.
QCoro::Task<bool> ask(QString entry, PermissionKind kind, ProviderContainer* container)
{
    // Nothing here awaits, so this is an ordinary function: the container is read before it
    // returns, and the caller gets the chosen entry's own task.
    if (entry == u"provider")
        return container->future(providerFor(kind));
    // The text, the numbers and the flag must not reach the channel, since the native side refuses
    // calls with arguments.
    if (entry == u"requestPermission")
        return requestPermission(kind, u"Needed for the photo"_s, 300.0, 400.0, true);
    // Any other name ends up here, so a new entry needs its own branch above.
    return simpleRequestPermission(kind);
}

// Folds answer, failure and silence into one text, so a single table column can state any of them.
// The value is read only once the task is done without failure.
QString answerText(const test::Outcome<bool>& outcome)
{
    if (!outcome.done)
        return u"no answer"_s;
    if (outcome.failure)
        return outcome.failureText();
    return *outcome.value ? u"true"_s : u"false"_s;
}

const QStringList entries {u"simpleRequestPermission"_s, u"requestPermission"_s, u"provider"_s};

} // namespace

// Qt Test runs init and cleanup around every data row, so each row starts with nothing decided, no
// recorded calls and no prompts.
class TestUiPermissions : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_messenger = std::make_unique<BinaryMessenger>();
        m_native = std::make_unique<NativePermissions>(*m_messenger);
        // Made the default only once the native side is listening, so the first request already
        // finds a handler.
        platform_plugins::setDefaultMessenger(m_messenger.get());
    }

    void cleanup()
    {
        // The default is a raw pointer, so it is cleared before the messenger goes. The native
        // side goes next, because its destructor still uses its channel on that messenger.
        platform_plugins::setDefaultMessenger(nullptr);
        m_native.reset();
        m_messenger.reset();
    }

    void decidedAnswers_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("camera");
        QTest::addColumn<int>("microphone");
        QTest::addColumn<QString>("expected"); // "true", "false" or the failure
        QTest::addColumn<QStringList>("calls");
        const int camera = int(PermissionKind::camera);
        const int microphone = int(PermissionKind::microphone);
        for (const QString& entry : entries) {
            // Fills the name and the first column; the caller streams the others in column order.
            // The explicit reference return is needed because plain deduction would try to copy
            // the row.
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", qPrintable(entry), name) << entry;
            };
            // The other kind gets the opposite decision, so an answer taken from the wrong device
            // shows as a wrong result.
            row("camera granted") << camera << int(NativePermissions::Authorized) << int(NativePermissions::Denied) << u"true"_s
                                  << QStringList {cameraMethod};
            row("camera refused") << camera << int(NativePermissions::Denied) << int(NativePermissions::Authorized) << u"false"_s
                                  << QStringList {cameraMethod};
            row("camera restricted (no device)")
                << camera << int(NativePermissions::Restricted) << int(NativePermissions::Authorized) << u"false"_s
                << QStringList {cameraMethod};
            row("microphone granted") << microphone << int(NativePermissions::Denied) << int(NativePermissions::Authorized)
                                      << u"true"_s << QStringList {microphoneMethod};
            row("microphone refused") << microphone << int(NativePermissions::Authorized) << int(NativePermissions::Denied)
                                      << u"false"_s << QStringList {microphoneMethod};
            // The providers cover only camera and microphone. Through the other entries, location
            // must fail before anything is sent, hence the empty call list.
            if (entry != u"provider") {
                row("location") << int(PermissionKind::location) << int(NativePermissions::Authorized)
                                << int(NativePermissions::Authorized)
                                << u"for mac only supporting camera and microphone with this method"_s << QStringList();
            }
        }
    }

    // A decided state is answered at once, without a prompt, on the kind's own method only.
    void decidedAnswers()
    {
        QFETCH(QString, entry);
        QFETCH(int, kind);
        QFETCH(int, camera);
        QFETCH(int, microphone);
        QFETCH(QString, expected);
        QFETCH(QStringList, calls);
        m_native->status[cameraMethod] = NativePermissions::Status(camera);
        m_native->status[microphoneMethod] = NativePermissions::Status(microphone);
        // A new container for each row, so no provider answer carries over from an earlier one.
        ProviderContainer container;
        const auto outcome = runToEnd(ask(entry, PermissionKind(kind), &container));
        QCOMPARE(answerText(*outcome), expected);
        QCOMPARE(m_native->calls, calls);
        QCOMPARE(m_native->prompts, 0);
    }

    void promptWhenNotDetermined_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("granted");
        // Three entries, two kinds and two answers give 12 rows.
        for (const QString& entry : entries) {
            for (const PermissionKind kind : {PermissionKind::camera, PermissionKind::microphone}) {
                for (const bool granted : {true, false}) {
                    QTest::addRow("%s: %s %s", qPrintable(entry), qPrintable(methodFor(kind)), granted ? "granted" : "refused")
                        << entry << int(kind) << granted;
                }
            }
        }
    }

    // Nothing decided yet: the request waits for the member's answer to the prompt; a second request
    // made meanwhile shares the prompt; once answered, later requests get the kept answer at once.
    void promptWhenNotDetermined()
    {
        QFETCH(QString, entry);
        QFETCH(int, kind);
        QFETCH(bool, granted);
        const auto k = PermissionKind(kind);
        const QString method = methodFor(k);
        ProviderContainer container;

        const auto first = observe(ask(entry, k, &container));
        // Waits until the native side holds the first request, so the second is certain to arrive
        // while the prompt is open.
        QVERIFY(spinUntil([&] { return m_native->prompting(method); }));
        const auto second = observe(ask(entry, k, &container));
        if (entry != u"provider") // a provider's second reader may share the first run
            QVERIFY(spinUntil([&] { return m_native->waiting(method) == 2 || second->done; }));
        QVERIFY(!first->done);
        QVERIFY(!second->done);

        m_native->answerPrompt(method, granted);
        QVERIFY(spinUntil([&] { return first->done && second->done; }));
        const QString expected = granted ? u"true"_s : u"false"_s;
        QCOMPARE(answerText(*first), expected);
        QCOMPARE(answerText(*second), expected);

        const auto later = runToEnd(ask(entry, k, &container));
        QCOMPARE(answerText(*later), expected);
        QCOMPARE(m_native->prompts, 1);
        // Only a lower bound, because a provider may serve the first two readers with one call.
        QVERIFY(m_native->calls.size() >= 2);
        QVERIFY(
            std::all_of(m_native->calls.cbegin(), m_native->calls.cend(), [&](const QString& call) { return call == method; }));
    }

    void providerKeepsItsAnswerWhileListenedAndAsksAgainWhenDisposed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("camera") << int(PermissionKind::camera);
        QTest::newRow("microphone") << int(PermissionKind::microphone);
    }

    // The safety settings listen while they are open; each opening asks afresh, so an answer the
    // member changed elsewhere in between shows.
    void providerKeepsItsAnswerWhileListenedAndAsksAgainWhenDisposed()
    {
        QFETCH(int, kind);
        const auto k = PermissionKind(kind);
        const auto& provider = providerFor(k);
        const QString method = methodFor(k);
        // Already decided, so the provider's request is answered without a prompt and the test
        // needs no answerPrompt.
        m_native->status[method] = NativePermissions::Authorized;
        ProviderContainer container;

        QList<AsyncValue<bool>> heard;
        // The subscription keeps the provider alive until it is closed. The listener hears changes
        // only: the loading state is read below, and the answer is the single value in `heard`.
        auto subscription = container.listen(provider, [&](const auto&, const AsyncValue<bool>& next) { heard.append(next); });
        QVERIFY(container.read(provider).isLoading());
        QVERIFY(spinUntil([&] { return !heard.isEmpty(); }));
        QCOMPARE(heard.size(), 1);
        QVERIFY(heard.constFirst().hasValue());
        QCOMPARE(*heard.constFirst().valueOrNull(), true);

        // Kept while listened: more reads and turns of the loop ask nothing.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(*container.read(provider).valueOrNull(), true);
            QCoreApplication::processEvents();
        }
        QVERIFY(container.exists(provider));
        QCOMPARE(m_native->calls, QStringList {method});

        // Changed on the native side alone; nothing tells the provider, so the new state can show
        // only through a second request.
        m_native->status[method] = NativePermissions::Denied;
        subscription.close();
        // Gives the loop a turn in which the provider, now without listeners, is disposed.
        QCoreApplication::processEvents();
        QVERIFY(!container.exists(provider));

        const auto again = runToEnd(container.future(provider));
        QCOMPARE(answerText(*again), u"false"_s);
        QCOMPARE(m_native->calls, (QStringList {method, method}));
        QCOMPARE(heard.size(), 1); // the closed listener heard nothing more
    }

    // A screen that read the provider and went away while the prompt was open: the provider is
    // disposed, the request it started still ends with the answer, and nothing is rebuilt by it.
    void providerDisposedWhileThePromptIsOpen()
    {
        const auto& provider = requestCameraPermissionProvider;
        ProviderContainer container;

        // Reading the future adds no listener, so the provider can be disposed while its request
        // still waits.
        const auto awaited = observe(container.future(provider));
        QVERIFY(spinUntil([&] { return m_native->prompting(cameraMethod); }));
        QCoreApplication::processEvents();
        QVERIFY(!container.exists(provider));

        m_native->answerPrompt(cameraMethod, true);
        QVERIFY(spinUntil([&] { return awaited->done; }));
        QCOMPARE(answerText(*awaited), u"true"_s);
        QVERIFY(!container.exists(provider));

        const auto kept = runToEnd(container.future(provider));
        QCOMPARE(answerText(*kept), u"true"_s);
        // Two calls but one prompt: the second run asked again and met the decision kept from the
        // first.
        QCOMPARE(m_native->calls, (QStringList {cameraMethod, cameraMethod}));
        QCOMPARE(m_native->prompts, 1);
    }

private:
    // Declared before the native side, so that even without cleanup it is destroyed after it.
    std::unique_ptr<BinaryMessenger> m_messenger;
    std::unique_ptr<NativePermissions> m_native;
};

#include "tst_ui_permissions.moc"

} // namespace QL_FILE_SCOPE

// No window system is needed, but the core application still supplies the event loop that
// processEvents turns.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestUiPermissions)
