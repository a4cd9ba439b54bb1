/*
 * Checks the way an analytics call takes from the static QLAnalytics entry points to the
 * registered recorders, and the stricter name cleaning that AnalyticsStringExtensions puts in
 * front of them. Two fakes listen at different depths: RecordingRecorder stands in for a whole
 * recorder, while RecordingService sits beneath the Firebase recorder and sees what that one
 * passes on. The registered recorders are process-wide state, so each test starts from a reset.
 * The fakes never suspend, which is why tests can discard the returned tasks and look at the
 * recorded calls straight away. The logger is not started here, so a logged failure shows up as Qt
 * warnings.
 */
#include "ql_analytics/analytics_recorders.h"
#include "ql_analytics/analytics_string_extensions.h"
#include "ql_analytics/ql_analytics.h"

#include "kernel/errors.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

namespace {

/// Records every call; fails every call when `failing` is set.
class RecordingRecorder final : public ql::QLAnalyticsRecorder {
public:
    QStringList calls;
    bool failing = false;

    // Parameters are appended only when given, so a recorded "event x" without braces means that
    // no map was passed at all.
    QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap> parameters) override
    {
        note(u"event "_s + name + (parameters ? u" "_s + ql::QLAnalyticsLogRecorder::parametersText(*parameters) : QString()));
        co_return;
    }
    QCoro::Task<void> setUserProperty(QString name, QString value) override
    {
        note(u"property "_s + name + u'=' + value);
        co_return;
    }
    QCoro::Task<void> trackScreen(QString name) override
    {
        note(u"screen "_s + name);
        co_return;
    }

private:
    void note(const QString& call)
    {
        // Throws before the call is noted, so a failing recorder's list stays empty. The callers
        // are coroutines, so the exception is held in their task and reaches whoever awaits it.
        if (failing)
            throw ql::Exception("recorder failed");
        calls << call;
    }
};

/// Records the analytics service calls.
class RecordingService final : public ql::AnalyticsService {
public:
    QStringList calls;
    // The service takes a plain map, not an optional one, so an event without parameters is
    // recorded with "{}".
    void logEvent(const QString& name, const QVariantMap& p) override
    {
        calls << u"event "_s + name + u' ' + ql::QLAnalyticsLogRecorder::parametersText(p);
    }
    void setUserProperty(const QString& name, const QString& value) override { calls << u"property "_s + name + u'=' + value; }
    void logScreenView(const QString& name) override { calls << u"screen "_s + name; }
};

} // namespace

class TestAnalytics : public QObject {
    Q_OBJECT

private slots:
    // Without the reset, the recorders of the previous test would stay registered and the next
    // initialize() would have no effect.
    void init() { ql::QLAnalytics::resetForTesting(); }

    void eventsBeforeInitializeAreDropped()
    {
        auto recorder = std::make_shared<RecordingRecorder>();
        (void)ql::QLAnalytics::logEvent(u"first launch"_s);
        (void)ql::QLAnalytics::trackScreen(u"home"_s);
        ql::QLAnalytics::initialize({recorder});
        // Earlier calls are dropped, not queued for delivery once a recorder arrives.
        QVERIFY(recorder->calls.isEmpty());

        (void)ql::QLAnalytics::logEvent(u"first launch"_s);
        (void)ql::QLAnalytics::logEvent(u"app launch (not first)"_s, QVariantMap {{u"platform"_s, u"macOS"_s}});
        (void)ql::QLAnalytics::setUserProperty(u"Run Mode"_s, u"release mode"_s);
        (void)ql::QLAnalytics::trackScreen(u"org code"_s);
        // At this level blanks in names become underscores and other characters stay, so "(not
        // first)" keeps its parentheses. Property values are left alone: "release mode" keeps its
        // blank.
        QCOMPARE(recorder->calls, QStringList({u"event first_launch"_s, u"event app_launch_(not_first) {platform: macOS}"_s,
                                               u"property Run_Mode=release mode"_s, u"screen org_code"_s}));
    }

    void secondInitializeKeepsTheRecorders()
    {
        auto first = std::make_shared<RecordingRecorder>();
        auto second = std::make_shared<RecordingRecorder>();
        ql::QLAnalytics::initialize({first});
        ql::QLAnalytics::initialize({second});
        (void)ql::QLAnalytics::trackScreen(u"a"_s);
        // The second initialize() is ignored; it neither replaces nor extends the list.
        QCOMPARE(first->calls.size(), 1);
        QVERIFY(second->calls.isEmpty());
    }

    void failingRecorderStopsTheCall()
    {
        auto failing = std::make_shared<RecordingRecorder>();
        failing->failing = true;
        auto after = std::make_shared<RecordingRecorder>();
        ql::QLAnalytics::initialize({failing, after});
        bool failed = false;
        // A coroutine lambda run on the spot, since a test slot cannot use co_await itself. It
        // catches the exception inside and reports through `failed`, which is set by the time the
        // call returns because nothing suspends.
        [&]() -> QCoro::Task<void> {
            try {
                co_await ql::QLAnalytics::logEvent(u"x"_s);
            } catch (const ql::Exception&) {
                failed = true;
            }
        }();
        QVERIFY(failed);
        // Recorders are called in the order of the list and the first failure ends the call, so
        // the one after it gets nothing.
        QVERIFY(after->calls.isEmpty());

        // The text extension catches and logs the failure (before the logger starts: to the console).
        QTest::ignoreMessage(QtWarningMsg, "QLLogger has not been initialized.");
        // Expected messages have to be announced before the call that logs them, and the test
        // fails if one does not come.
        QTest::ignoreMessage(QtWarningMsg, "ERR:recorder failed null");
        (void)ql::AnalyticsStringExtensions::logEvent(u"gallery opened"_s);
    }

    void cleanedEventName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks") << u"first launch"_s << u"first_launch"_s;
        // "gallery" begins with "ga", one of the prefixes that get "QL" put in front, as do
        // "firebase" and "google".
        QTest::newRow("ga prefix") << u"gallery opened"_s << u"QLgallery_opened"_s;
        QTest::newRow("firebase prefix") << u"firebase_x"_s << u"QLfirebase_x"_s;
        QTest::newRow("google prefix") << u"google"_s << u"QLgoogle"_s;
        // The prefix check is case-sensitive: a capital G gets no "QL".
        QTest::newRow("capital G kept") << u"Google x"_s << u"Google_x"_s;
        // The blank and the opening parenthesis are replaced one by one, which gives the double
        // underscore; runs are not merged.
        QTest::newRow("punctuation") << u"app launch (not first)"_s << u"app_launch__not_first_"_s;
        // Four characters are replaced: the accented e, the blank, the emoji and the exclamation
        // mark. The emoji takes two UTF-16 units but yields one underscore, so the cleaning has to
        // go by code points.
        QTest::newRow("non-ASCII, one _ each") << u"caf\u00e9 \U0001F600!"_s << u"caf____"_s;
        QTest::newRow("digits kept") << u"step 2"_s << u"step_2"_s;
    }

    void cleanedEventName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ql::AnalyticsStringExtensions::cleanedEventName(text), expected);
    }

    void extensionLogsTheCleanedName()
    {
        auto recorder = std::make_shared<RecordingRecorder>();
        ql::QLAnalytics::initialize({recorder});
        (void)ql::AnalyticsStringExtensions::logEvent(u"gallery opened"_s);
        QCOMPARE(recorder->calls, QStringList({u"event QLgallery_opened"_s}));
    }

    void recorders()
    {
        QStringList lines;
        // The log recorder writes through the given callback, which lets the test collect its
        // lines without a logger.
        auto log =
            std::make_shared<ql::QLAnalyticsLogRecorder>(u"[Analytics_Recorder]"_s, [&](const QString& line) { lines << line; });
        auto service = std::make_shared<RecordingService>();
        ql::QLAnalytics::initialize({std::make_shared<ql::QLFirebaseAnalyticsRecorder>(service), log});
        (void)ql::QLAnalytics::logEvent(u"app_launch"_s, QVariantMap {{u"platform"_s, u"macOS"_s}, {u"a"_s, 1}});
        (void)ql::QLAnalytics::logEvent(u"plain"_s);
        (void)ql::QLAnalytics::setUserProperty(u"RunMode"_s, u"release"_s);
        (void)ql::QLAnalytics::trackScreen(u"home"_s);
        // QVariantMap keeps its keys sorted, so "a" comes before "platform" although it was
        // inserted second.
        QCOMPARE(lines, QStringList({u"[Analytics_Recorder] Event app_launch, {a: 1, platform: macOS}"_s,
                                     u"[Analytics_Recorder] Event plain"_s,
                                     u"[Analytics_Recorder] Set user property: RunMode with value: release"_s,
                                     u"[Analytics_Recorder] Track screen change: home"_s}));
        // The event without parameters reaches the service with an empty map, while the log line
        // above leaves the braces out.
        QCOMPARE(service->calls, QStringList({u"event app_launch {a: 1, platform: macOS}"_s, u"event plain {}"_s,
                                              u"property RunMode=release"_s, u"screen home"_s}));
    }
};

#include "tst_analytics.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAnalytics)
