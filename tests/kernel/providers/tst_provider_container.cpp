/*
 * Pins down how a provider container builds, caches, rebuilds and disposes of values. Each test
 * declares local providers whose factories count or log their runs, reads them through a
 * container, and then compares the log. Watching ties a build to its source, so a change or
 * invalidation there ends the dependent build too; it is rebuilt at the next read, or at once if
 * it has a listener. Factories and dispose hooks capture locals by reference, so those locals are
 * declared before the container and outlive it. Asynchronous cases use a gate to hold a coroutine
 * at a known point.
 */
#include "kernel/errors.h"
#include "kernel/providers/change_notifier.h"
#include "kernel/providers/provider_container.h"
#include "kit/gate.h"
#include "kit/task_outcome.h"

#include <QTest>

#include <optional>

#include <qcoro/qcorotask.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::test::Gate;

namespace {

// Both methods set a fixed text, so calling one twice in a row sets an equal state the second
// time, which listeners do not hear.
class JourneyNotifier : public ql::Notifier<QString> {
public:
    JourneyNotifier() : Notifier(u"idle"_s) {}
    void start() { setState(u"running"_s); }
    void stop() { setState(u"idle"_s); }
};

} // namespace

// Outside the anonymous namespace: coroutine frames over it must have linkage.
class Counter : public ql::ChangeNotifier {
public:
    // The count changes before the notification, so a listener that looks at the object during the
    // call sees the new number.
    void bump()
    {
        ++count;
        notifyListeners();
    }
    int count = 0;
};

class TestProviderContainer : public QObject {
    Q_OBJECT

private slots:
    // A provider's factory runs when it is first read, and its watched source is built in the
    // middle of that run. Hence "build a" is logged before "build b", although b's value is ready
    // first: 2, then 2 * 10 = 20.
    void invalidatingWatchedProviderRebuildsWatcherAtNextRead()
    {
        QStringList events;
        ql::Provider<int> b {"bProvider", [&](ql::Ref& ref) {
                                 events << u"build b"_s;
                                 ref.onDispose([&] { events << u"dispose b"_s; });
                                 return 2;
                             }};
        ql::Provider<int> a {"aProvider", [&](ql::Ref& ref) {
                                 events << u"build a"_s;
                                 ref.onDispose([&] { events << u"dispose a"_s; });
                                 return ref.watch(b) * 10;
                             }};
        ql::ProviderContainer container;
        QCOMPARE(container.read(a), 20);
        // The second read comes from the cache; the event list compared below has just one build
        // of each.
        QCOMPARE(container.read(a), 20);

        // Both builds end during this call, the watcher before the provider it watches, so a's
        // hook can still count on b. Nothing is rebuilt yet.
        container.invalidate(b);
        QCOMPARE(events, (QStringList {u"build a"_s, u"build b"_s, u"dispose a"_s, u"dispose b"_s}));
        container.invalidate(b); // already disposed: no hook runs twice
        container.invalidate(a);
        QCOMPARE(events.size(), 4);
        QVERIFY(!container.exists(a));

        QCOMPARE(container.read(a), 20);
        QCOMPARE(events.mid(4), (QStringList {u"build a"_s, u"build b"_s}));
        // Refreshing builds b again at once because its value is returned. The watcher a is only
        // disposed of, and waits for its own next read.
        QCOMPARE(container.refresh(b), 2);
        QCOMPARE(events.mid(6), (QStringList {u"dispose a"_s, u"dispose b"_s, u"build b"_s}));
    }

    // The two providers differ only in how they take the tab: watch records a dependency, read
    // takes the value once and records none.
    void replacedStateInvalidatesWatchersButNotReaders()
    {
        ql::StateProvider<int> tab {"homeTabProvider", [](ql::Ref&) { return 0; }};
        int watcherBuilds = 0;
        int readerBuilds = 0;
        ql::Provider<QString> watcher {"watcherProvider", [&](ql::Ref& ref) {
                                           ++watcherBuilds;
                                           return u"tab %1"_s.arg(ref.watch(tab));
                                       }};
        ql::Provider<int> reader {"readerProvider", [&](ql::Ref& ref) {
                                      ++readerBuilds;
                                      return ref.read(tab);
                                  }};
        ql::ProviderContainer container;
        QCOMPARE(container.read(watcher), u"tab 0"_s);
        QCOMPARE(container.read(reader), 0);

        container.notifier(tab)->setState(2);
        QCOMPARE(watcherBuilds, 1); // lazily: nothing read it yet
        QCOMPARE(container.read(watcher), u"tab 2"_s);
        // The reader still answers 0 while the tab is 2. Code that must follow a value has to
        // watch it.
        QCOMPARE(container.read(reader), 0);
        QCOMPARE(watcherBuilds, 2);
        QCOMPARE(readerBuilds, 1);

        container.notifier(tab)->setState(2); // same value: nobody is disturbed
        QCOMPARE(container.read(watcher), u"tab 2"_s);
        QCOMPARE(watcherBuilds, 2);
    }

    void listenersHearPreviousAndNext()
    {
        ql::NotifierProvider<JourneyNotifier> journey {"journeyProvider",
                                                       [](ql::Ref&) { return std::make_shared<JourneyNotifier>(); }};
        ql::Provider<QString> banner {"bannerProvider", [&](ql::Ref& ref) { return u"journey "_s + ref.watch(journey); }};
        ql::ProviderContainer container;
        QStringList heard;
        // Makes a callback that writes its tag and both states. The tag is captured by value
        // because the callback outlives this call.
        auto record = [&heard](const QString& who) {
            return [&heard, who](const std::optional<QString>& previous, const QString& next) {
                heard << who + u": "_s + previous.value_or(u"(none)"_s) + u" -> "_s + next;
            };
        };
        // The subscription must be kept, since listening ends when it is closed or replaced.
        // Listening alone builds the provider but does not call the callback.
        ql::Subscription onJourney = container.listen(journey, record(u"journey"_s));
        ql::Subscription onBanner = container.listen(banner, record(u"banner"_s));
        QVERIFY(heard.isEmpty());

        container.notifier(journey)->start();
        // The banner has a listener, so it is rebuilt within start() without a read. The journey's
        // own listener is told before the banner's.
        QCOMPARE(heard, (QStringList {u"journey: idle -> running"_s, u"banner: journey idle -> journey running"_s}));

        heard.clear();
        container.notifier(journey)->start();
        QVERIFY(heard.isEmpty());

        onJourney.close();
        QVERIFY(!onJourney.active());
        // The banner still hears this change: closing one subscription affects neither the
        // provider nor listeners further down.
        container.notifier(journey)->stop();
        QCOMPARE(heard, (QStringList {u"banner: journey running -> journey idle"_s}));

        heard.clear();
        // The last argument asks for a call right away with the current state. There is no earlier
        // state to report, so previous is empty and prints as "(none)".
        ql::Subscription immediate = container.listen(journey, record(u"now"_s), true);
        QCOMPARE(heard, (QStringList {u"now: (none) -> idle"_s}));
    }

    // An auto-dispose provider lives as long as somebody listens. The factory returns its build
    // number, so a value of 2 proves that the first build was really thrown away.
    void autoDisposeWhenLastListenerGoes()
    {
        int builds = 0;
        int disposals = 0;
        ql::Provider<int> platform {"getPlatformStringProvider",
                                    [&](ql::Ref& ref) {
                                        ref.onDispose([&] { ++disposals; });
                                        return ++builds;
                                    },
                                    ql::Lifetime::AutoDispose};
        ql::ProviderContainer container;
        auto ignore = [](const std::optional<int>&, const int&) {};
        ql::Subscription first = container.listen(platform, ignore);
        ql::Subscription second = container.listen(platform, ignore);
        QCOMPARE(builds, 1);

        first.close();
        QVERIFY(container.exists(platform));
        QCOMPARE(disposals, 0);
        // Assigning an empty subscription over a live one ends it just as close() does. With the
        // last listener gone, disposal happens during this statement, without the event loop.
        second = ql::Subscription();
        QVERIFY(!container.exists(platform));
        QCOMPARE(disposals, 1);

        ql::Subscription third = container.listen(platform, ignore);
        QCOMPARE(container.read(platform), 2);
    }

    // Three things can hold an auto-dispose provider: a watching build, a recent read until the
    // event loop next runs, and keepAlive().
    void autoDisposeFollowsWatchersAndReads()
    {
        int disposals = 0;
        ql::Provider<int> leaf {"leafProvider",
                                [&](ql::Ref& ref) {
                                    ref.onDispose([&] { ++disposals; });
                                    return 1;
                                },
                                ql::Lifetime::AutoDispose};
        // The holder has the default lifetime, so it stays cached after a plain read and holds the
        // leaf through its watch.
        ql::Provider<int> holder {"holderProvider", [&](ql::Ref& ref) { return ref.watch(leaf); }};
        ql::Provider<int> pinned {"pinnedProvider",
                                  [&](ql::Ref& ref) {
                                      ref.keepAlive();
                                      return 3;
                                  },
                                  ql::Lifetime::AutoDispose};
        ql::ProviderContainer container;

        QCOMPARE(container.read(holder), 1);
        QCoreApplication::processEvents();
        QVERIFY(container.exists(leaf)); // watched
        // Ending the holder's build drops its watch, so the leaf goes at once and not at the next
        // turn of the event loop.
        container.invalidate(holder);
        QVERIFY(!container.exists(leaf)); // its only watcher went
        QCOMPARE(disposals, 1);

        // A read leaves no lasting hold. Disposal is put off to the event loop, so the value still
        // exists right after the read and is gone once events are processed.
        QCOMPARE(container.read(leaf), 1);
        QVERIFY(container.exists(leaf));
        QCoreApplication::processEvents();
        QVERIFY(!container.exists(leaf)); // read only, then unused
        QCOMPARE(disposals, 2);

        // Also merely read, but the factory called keepAlive(), so processing events does not
        // remove it.
        QCOMPARE(container.read(pinned), 3);
        QCoreApplication::processEvents();
        QVERIFY(container.exists(pinned));
    }

    // Calling a family with equal arguments names the same cached entry, though each call is a
    // separate expression. Three reads with the arguments 1, 2, 1 therefore run the factory twice.
    void familyMembersAreKeyedByArgument()
    {
        QStringList built;
        ql::ProviderFamily<QString, int> member {"memberProvider", [&](ql::Ref&, const int& id) {
                                                     built << QString::number(id);
                                                     return u"member %1"_s.arg(id);
                                                 }};
        // The coroutine takes its reference handle and argument by value. Parameters are copied
        // into the coroutine frame, whereas a reference could dangle once the coroutine is
        // suspended.
        ql::FutureProviderFamily<QString, QString> channel {
            "chatChannelProvider", [](ql::Ref, QString id) -> QCoro::Task<QString> { co_return u"#"_s + id; }};
        ql::ProviderContainer container;

        QCOMPARE(container.read(member(1)), u"member 1"_s);
        QCOMPARE(container.read(member(2)), u"member 2"_s);
        QCOMPARE(container.read(member(1)), u"member 1"_s);
        QCOMPARE(built, (QStringList {u"1"_s, u"2"_s}));

        container.invalidate(member(1));
        QVERIFY(!container.exists(member(1)));
        QVERIFY(container.exists(member(2)));

        QCOMPARE(QCoro::waitFor(container.future(channel(u"ops"_s))), u"#ops"_s);
        QCOMPARE(container.read(channel(u"ops"_s)).value(), u"#ops"_s);
        // A family has no members until they are read: "ops" exists by now, "sales" does not.
        QVERIFY(!container.exists(channel(u"sales"_s)));
    }

    // Overrides belong to the container they are given to. The provider objects are shared by all
    // three containers here and stay unchanged.
    void overridesReplaceWhatIsRead()
    {
        ql::Provider<int> base {"baseProvider", [](ql::Ref&) { return 1; }};
        ql::Provider<int> doubled {"doubledProvider", [&](ql::Ref& ref) { return ref.watch(base) * 2; }};
        ql::FutureProvider<QString> name {"nameProvider", [](ql::Ref) -> QCoro::Task<QString> { co_return u"real"_s; }};
        ql::ProviderFamily<int, int> squares {"squareProvider", [](ql::Ref&, const int& n) { return n * n; }};

        // The override of base reaches its watcher too: doubled keeps its own factory and computes
        // 21 * 2 = 42. An overridden future has its value at the first read, and a family override
        // touches one member, so squares(4) is still 16.
        ql::ProviderContainer overridden(
            {base.overrideWithValue(21), name.overrideWithValue(u"fake"_s), squares(3).overrideWithValue(-1)});
        QCOMPARE(overridden.read(doubled), 42);
        QCOMPARE(overridden.read(name).value(), u"fake"_s);
        QCOMPARE(overridden.read(squares(3)), -1);
        QCOMPARE(overridden.read(squares(4)), 16);

        // A replacement factory gets a reference handle like the original and can watch other
        // providers: 1 + 100 = 101.
        ql::ProviderContainer factory({doubled.overrideWith([&](ql::Ref& ref) { return ref.watch(base) + 100; })});
        QCOMPARE(factory.read(doubled), 101);

        ql::ProviderContainer plain;
        QCOMPARE(plain.read(doubled), 2);

        // Two overrides for one provider are refused in the constructor, rather than letting the
        // first or the last one win.
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError,
                                 ql::ProviderContainer({base.overrideWithValue(1), base.overrideWithValue(2)}));
    }

    // A failure is a result like any other: it is kept, and reading again does not start another
    // attempt. The flag is tested after the gate, so it can be set at any time before the gate
    // opens.
    void failedFutureIsHeldUntilInvalidated()
    {
        Gate gate;
        int runs = 0;
        bool fail = true;
        ql::FutureProvider<int> flaky {"localNotificationsServiceProvider", [&](ql::Ref) -> QCoro::Task<int> {
                                           ++runs;
                                           co_await gate.wait();
                                           if (fail)
                                               throw ql::Exception("notification set-up failed");
                                           co_return 7;
                                       }};
        ql::ProviderContainer container;
        QVERIFY(container.read(flaky).isLoading());
        // Opening the gate resumes the waiting coroutine directly; the next line already sees the
        // error without running the event loop.
        gate.open();
        QVERIFY(container.read(flaky).hasError());
        // The held failure appears in three ways: as the error state, as the failure of the
        // future, and as the exception that value() rethrows.
        QCOMPARE(ql::test::runToEnd(container.future(flaky))->failureText(), u"notification set-up failed"_s);
        QVERIFY_THROWS_EXCEPTION(ql::Exception, container.read(flaky).value());
        QCOMPARE(runs, 1);

        fail = false;
        // The gate stays open, so the new run passes it without suspending and the very next read
        // has the value.
        container.invalidate(flaky);
        QCOMPARE(container.read(flaky).value(), 7);
        QCOMPARE(QCoro::waitFor(container.future(flaky)), 7);
        QCOMPARE(runs, 2);
    }

    // However many ask for it, the source runs once: two direct futures, the sum that watches it
    // and the start-up task share one run.
    void futureIsSharedByAwaitersAndWatchers()
    {
        Gate gate;
        int sourceRuns = 0;
        int sumRuns = 0;
        ql::FutureProvider<int> source {"sourceProvider", [&](ql::Ref) -> QCoro::Task<int> {
                                            ++sourceRuns;
                                            co_await gate.wait();
                                            co_return 7;
                                        }};
        ql::FutureProvider<int> sum {"sumProvider", [&](ql::Ref ref) -> QCoro::Task<int> {
                                         ++sumRuns;
                                         // Suspends until the source is done and also records the
                                         // dependency, so that a later invalidation of the source
                                         // reruns the sum: 7 + 1 = 8.
                                         co_return co_await ref.watchFuture(source) + 1;
                                     }};
        // A void future has no value to compare, so its success is checked through hasValue().
        ql::FutureProvider<void> startup {"appStartupProvider",
                                          [&](ql::Ref ref) -> QCoro::Task<void> { co_await ref.future(source); }};
        ql::ProviderContainer container;
        QList<QString> heard;
        // Listening builds the sum, and with it the source, before any of the futures below are
        // requested. Both then wait at the gate, so the callback first runs on the step from
        // loading to 8.
        ql::Subscription onSum =
            container.listen(sum, [&](const std::optional<ql::AsyncValue<int>>& previous, const ql::AsyncValue<int>& next) {
                heard << u"%1 -> %2"_s.arg(previous && previous->isLoading() ? u"loading"_s : u"?"_s)
                             .arg(next.hasValue() ? QString::number(next.value()) : u"?"_s);
            });
        QCoro::Task<int> first = container.future(source);
        QCoro::Task<int> second = container.future(source);
        QCoro::Task<void> started = container.future(startup);
        QVERIFY(container.read(sum).isLoading());

        gate.open();
        QCOMPARE(QCoro::waitFor(first), 7);
        QCOMPARE(QCoro::waitFor(second), 7);
        QCoro::waitFor(started);
        QVERIFY(container.read(startup).hasValue());
        QCOMPARE(container.read(sum).value(), 8);
        QCOMPARE(heard, (QList<QString> {u"loading -> 8"_s}));
        QCOMPARE(sourceRuns, 1);
        QCOMPARE(sumRuns, 1); // finishing to load is not a rebuild

        container.invalidate(source);
        QCOMPARE(container.read(sum).value(), 8); // rebuilt at once for its listener; source is ready
        QCOMPARE(sourceRuns, 2);
        QCOMPARE(sumRuns, 2);
    }

    // Invalidation does not cancel a coroutine that is already running. It only cuts that run off
    // from the provider's state.
    void invalidatedRunNoLongerReachesTheProvider()
    {
        Gate gate;
        int runs = 0;
        ql::FutureProvider<int> session {"sessionManagerProvider", [&](ql::Ref) -> QCoro::Task<int> {
                                             // Each run keeps its number in its own frame before
                                             // suspending. Returning the shared counter instead
                                             // would make both runs answer 2 and hide which one
                                             // was delivered.
                                             const int run = ++runs;
                                             co_await gate.wait();
                                             co_return run;
                                         }};
        ql::ProviderContainer container;
        QCoro::Task<int> old = container.future(session);
        container.invalidate(session);
        // This read starts the second run while the first is still held at the gate, so opening
        // the gate finishes both.
        QVERIFY(container.read(session).isLoading());
        QCOMPARE(runs, 2);
        gate.open();
        QCOMPARE(QCoro::waitFor(old), 1); // an awaiter keeps the run it awaited
        QCOMPARE(container.read(session).value(), 2);
    }

    // The message lists the providers in the order they were entered and ends with the one that
    // was met again.
    void cycleFailsClearly_data()
    {
        QTest::addColumn<bool>("selfLoop");
        QTest::addColumn<QString>("message");
        QTest::newRow("two providers") << false << u"Dependency cycle: aProvider -> bProvider -> aProvider"_s;
        QTest::newRow("itself") << true << u"Dependency cycle: aProvider -> aProvider"_s;
    }
    void cycleFailsClearly()
    {
        QFETCH(bool, selfLoop);
        QFETCH(QString, message);
        // The factory of a needs b, which is not declared yet. The pointer fills that gap and must
        // be set before the first read, as the factory dereferences it.
        const ql::Provider<int>* next = nullptr;
        ql::Provider<int> a {"aProvider", [&](ql::Ref& ref) { return ref.watch(*next) + 1; }};
        ql::Provider<int> b {"bProvider", [&](ql::Ref& ref) { return ref.watch(a) + 1; }};
        next = selfLoop ? &a : &b;
        ql::ProviderContainer container;
        // The second attempt shows that a failed read leaves nothing behind that would change the
        // outcome or the message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                container.read(a);
                QFAIL("a cycle was read");
            } catch (const ql::StateError& e) {
                QCOMPARE(QString::fromUtf8(e.what()), message);
            }
        }
    }

    // Builds end in the reverse of the order in which they were completed. Storage is completed
    // inside the session's factory, so the order is storage, session, toast, and disposal runs
    // toast, session, storage. A build can thus use what it watched until it is gone itself.
    void disposalEndsEveryBuildInReverseOrder()
    {
        QStringList disposed;
        // Name and value are captured by value at both levels, because the factory and its hook
        // run long after this call has returned.
        auto tracked = [&disposed](const QString& name, int value) {
            return [&disposed, name, value](ql::Ref& ref) {
                ref.onDispose([&disposed, name] { disposed << name; });
                return value;
            };
        };
        ql::Provider<int> storage {"storageProvider", tracked(u"storage"_s, 1)};
        ql::Provider<int> session {"sessionProvider", [&](ql::Ref& ref) {
                                       ref.onDispose([&] { disposed << u"session"_s; });
                                       return ref.watch(storage) + 1;
                                   }};
        ql::Provider<int> toast {"toastProvider", tracked(u"toast"_s, 3)};
        // Kept outside the inner scope to see what a handle and a notifier do once their container
        // is gone.
        std::optional<ql::Ref> keptRef;
        std::shared_ptr<JourneyNotifier> keptNotifier;
        ql::NotifierProvider<JourneyNotifier> journey {"journeyProvider", [&](ql::Ref& ref) {
                                                           keptRef = ref;
                                                           return std::make_shared<JourneyNotifier>();
                                                       }};
        {
            ql::ProviderContainer container;
            container.read(session);
            container.read(toast);
            keptNotifier = container.notifier(journey);
        }
        QCOMPARE(disposed, (QStringList {u"toast"_s, u"session"_s, u"storage"_s}));
        QVERIFY(!keptRef->mounted());
        // A handle that outlives its container throws instead of reaching into it; mounted() is
        // the way to ask beforehand.
        QVERIFY_THROWS_EXCEPTION(ql::StateError, keptRef->read(toast));
        QVERIFY(!keptNotifier->mounted());
        // The shared pointer keeps the object itself alive, but setting its state is refused once
        // it is no longer mounted.
        QVERIFY_THROWS_EXCEPTION(ql::StateError, keptNotifier->start());
    }

    // The factory would succeed on its second run. The second read still throwing, with the build
    // count at 1, shows that the exception was kept and not produced again.
    void heldFailureOfValueProviderIsRethrownUntilInvalidated()
    {
        int builds = 0;
        ql::Provider<int> config {"deviceManagementProvider", [&](ql::Ref&) -> int {
                                      if (++builds == 1)
                                          throw ql::TypeError("bad managed value");
                                      return 5;
                                  }};
        ql::ProviderContainer container;
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, container.read(config));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, container.read(config));
        QCOMPARE(builds, 1);
        // Refreshing drops the held exception and runs the factory a second time, which gives 5.
        QCOMPARE(container.refresh(config), 5);
    }

    // Here the state is an object that changes in place, so its notifications, not a comparison of
    // values, decide when watchers are rebuilt.
    void changeNotifierNotificationRebuildsWatchersAndTellsListeners()
    {
        auto counter = std::make_shared<Counter>();
        ql::FutureProvider<std::shared_ptr<Counter>> source {"sessionManagerProvider",
                                                             [&](ql::Ref) -> QCoro::Task<std::shared_ptr<Counter>> {
                                                                 // A copy: GCC 12 moves from a captured name in co_return.
                                                                 co_return std::shared_ptr<Counter>(counter);
                                                             }};
        ql::ChangeNotifierProvider<Counter> notifier {"sessionManagerChangeNotifierProvider",
                                                      [&](ql::Ref& ref) { return ref.watch(source).value(); }};
        int builds = 0;
        ql::Provider<int> watcher {"watcher", [&](ql::Ref& ref) {
                                       ++builds;
                                       return ref.watch(notifier)->count;
                                   }};
        ql::ProviderContainer container;
        // Finishes the source first, because the notifier provider takes its value directly and
        // cannot wait for it.
        QVERIFY(ql::test::run(container.future(source)) == counter);
        int heard = 0;
        ql::Subscription subscription = container.listen(
            notifier, [&](const std::optional<std::shared_ptr<Counter>>& previous, const std::shared_ptr<Counter>& next) {
                // Both arguments are the same pointer, as only the object's content has changed.
                // The listener is called even so.
                QVERIFY(previous && *previous == next);
                ++heard;
            });
        QCOMPARE(container.read(watcher), 0);
        counter->bump();
        counter->bump();
        QCOMPARE(heard, 2);
        QCOMPARE(container.read(watcher), 2);
        QCOMPARE(builds, 2); // rebuilt once, at the read after the notifications

        // The new run delivers the same object. Had the old build kept listening to it, the single
        // bump below would be heard twice.
        container.invalidate(source); // the old build stops listening to the object
        QCOMPARE(container.read(notifier), counter);
        heard = 0;
        counter->bump();
        QCOMPARE(heard, 1);
        // The listener has to go first: while it is there, invalidating would rebuild the provider
        // at once and attach it to the object again.
        subscription.close();
        container.invalidate(notifier);
        QVERIFY(!counter->hasListeners()); // a disposed build no longer listens
    }

    // Asking a loading state for its value throws, and the exception passes through the notifier
    // provider to whoever reads it.
    void changeNotifierProviderFailsWhileItsSourceLoads()
    {
        Gate gate;
        auto counter = std::make_shared<Counter>();
        ql::FutureProvider<std::shared_ptr<Counter>> source {"sessionManagerProvider",
                                                             [&](ql::Ref) -> QCoro::Task<std::shared_ptr<Counter>> {
                                                                 co_await gate.wait();
                                                                 co_return std::shared_ptr<Counter>(counter);
                                                             }};
        ql::ChangeNotifierProvider<Counter> notifier {"sessionManagerChangeNotifierProvider",
                                                      [&](ql::Ref& ref) { return ref.watch(source).value(); }};
        ql::ProviderContainer container;
        QVERIFY_THROWS_EXCEPTION(ql::StateError, container.read(notifier));
        gate.open();
        QVERIFY(ql::test::spinUntil([&] { return container.read(source).hasValue(); }));
        // The failed build had watched the source, so the source's step from loading to a value
        // discards the held failure and this read builds anew.
        QCOMPARE(container.read(notifier), counter);
    }
};

#include "tst_provider_container.moc"

} // namespace QL_FILE_SCOPE

// Supplies a QCoreApplication, whose event loop the auto-dispose tests rely on.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestProviderContainer)
