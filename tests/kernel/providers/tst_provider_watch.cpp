/*
 * Checks the object that presents a provider to QML as value, loading and error text with one
 * change signal. The watch listens to its provider, so changes and rebuilds reach it without a
 * read, and the tests count signals right after each change. The spies are connected after
 * construction and therefore count later changes only.
 */
#include "kernel/errors.h"
#include "kernel/providers/provider_watch.h"
#include "kit/gate.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::test::Gate;

class TestProviderWatch : public QObject {
    Q_OBJECT

private slots:
    void notifiesOncePerChange()
    {
        ql::StateProvider<int> tab {"homeTabProvider", [](ql::Ref&) { return 0; }};
        ql::ProviderContainer container;
        ql::ProviderWatch watch(container, tab);
        QSignalSpy spy(&watch, &ql::ProviderWatch::changed);
        // The value is present from construction on, without waiting for a first signal.
        QCOMPARE(watch.value(), QVariant(0));

        auto controller = container.notifier(tab);
        controller->setState(1);
        QCOMPARE(spy.count(), 1);
        // Reads through the property system, the route a QML binding takes.
        QCOMPARE(watch.property("value"), QVariant(1));
        controller->setState(1);
        QCOMPARE(spy.count(), 1);
        // Works from the current state, 1 + 1 = 2, and signals like setState().
        controller->update([](int current) { return current + 1; });
        QCOMPARE(spy.count(), 2);
        QCOMPARE(watch.value(), QVariant(2));
    }

    void followsRebuildsAndConverts()
    {
        int builds = 0;
        ql::Provider<int> counter {"counterProvider", [&](ql::Ref&) { return ++builds; }};
        ql::ProviderContainer container;
        // The converter runs on each new value, so the QVariant holds the finished text and not
        // the number.
        ql::ProviderWatch watch(container, counter, [](int n) { return QVariant(u"build %1"_s.arg(n)); });
        QSignalSpy spy(&watch, &ql::ProviderWatch::changed);
        QCOMPARE(watch.value(), QVariant(u"build 1"_s));

        // Being listened to, the provider is rebuilt within this call; the signal and the new text
        // are there without a read.
        container.invalidate(counter);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(watch.value(), QVariant(u"build 2"_s));
    }

    void showsLoadingDataAndFailure()
    {
        Gate gate;
        bool fail = false;
        ql::FutureProvider<QString> version {"packageInfoProvider", [&](ql::Ref) -> QCoro::Task<QString> {
                                                 co_await gate.wait();
                                                 if (fail)
                                                     throw ql::Exception("no package information");
                                                 co_return u"1.2.3"_s;
                                             }};
        ql::ProviderContainer container;
        ql::ProviderWatch watch(container, version);
        QSignalSpy spy(&watch, &ql::ProviderWatch::changed);
        QVERIFY(watch.loading());
        // While loading there is no value yet, which shows as an invalid QVariant.
        QVERIFY(!watch.value().isValid());

        gate.open();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!watch.loading());
        QCOMPARE(watch.value(), QVariant(u"1.2.3"_s));

        fail = true;
        // The gate is still open, so the new run fails without suspending. The watch signals once,
        // and the earlier "1.2.3" is cleared rather than kept beside the error.
        container.invalidate(version);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(watch.errorText(), u"no package information"_s);
        QVERIFY(!watch.value().isValid());
    }

    void qmlBindingFollowsTheProvider()
    {
        ql::StateProvider<QString> title {"titleProvider", [](ql::Ref&) { return u"Inbox"_s; }};
        ql::ProviderContainer container;
        ql::ProviderWatch watch(container, title);

        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The binding names no signal; QML evaluates it again when the property's change signal
        // fires.
        component.setData("import QtQml\n"
                          "QtObject {\n"
                          "    property QtObject watch\n"
                          "    readonly property string shown: watch ? watch.value : \"\"\n"
                          "}\n",
                          QUrl(u"qrc:/test/Binding.qml"_s));
        // Passed as a plain QObject pointer to match the declared property type. The object is
        // declared after the engine and the watch, so it is destroyed before both.
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{u"watch"_s, QVariant::fromValue<QObject*>(&watch)}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("shown").toString(), u"Inbox"_s);

        container.notifier(title)->setState(u"Settings"_s);
        QCOMPARE(object->property("shown").toString(), u"Settings"_s);
    }

    // The container is on the heap so that it can be destroyed before the watch, the reverse of
    // the usual order of locals. The watch must still answer with its last value, 4, and be
    // destroyed without its container.
    void outlivesItsContainer()
    {
        ql::StateProvider<int> tab {"homeTabProvider", [](ql::Ref&) { return 4; }};
        auto container = std::make_unique<ql::ProviderContainer>();
        ql::ProviderWatch watch(*container, tab);
        container.reset();
        QCOMPARE(watch.value(), QVariant(4));
    }
};

#include "tst_provider_watch.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestProviderWatch)
