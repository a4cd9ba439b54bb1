/*
 * Checks that a navigator key reports the page on top of a live QML stack view, and that the chat
 * engine's key provider hands out the app's key once a container overrides it. The first test
 * builds the view from inline QML, then attaches, pushes and destroys it in that order, asking the
 * same key after each step. The second compares a container without the override to one with it.
 */
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "router/navigator_key.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace ql;

class TestNavigatorKey : public QObject {
    Q_OBJECT

private slots:
    // The key follows the root stack view's top page, and lets go when the view goes.
    void contextIsTheTopPage()
    {
        router::NavigatorKey key;
        QVERIFY(!key.mounted());

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            StackView {
                width: 200; height: 200
                initialItem: Item { objectName: "first" }
                function pushSecond() { push(second) }
                Component { id: second; Item { objectName: "second" } }
            })",
                          QUrl());
        // Held by a smart pointer so that the test can destroy the view while the key is still
        // alive.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));

        key.attach(view.get());
        QVERIFY(key.mounted());
        QCOMPARE(key.currentContext()->objectName(), QStringLiteral("first"));
        QMetaObject::invokeMethod(view.get(), "pushSecond");
        // No second attach lies between the push and this check, so the key must already report
        // the new page.
        QCOMPARE(key.currentContext()->objectName(), QStringLiteral("second"));

        view.reset();
        QVERIFY(!key.view());
        QVERIFY(!key.mounted());
    }

    // Without the app's override the chat engine cannot read a key; with it, all read the one key.
    void chatEngineReadsTheAppKey()
    {
        {
            ProviderContainer container;
            QVERIFY_THROWS_EXCEPTION(UnsupportedError, container.read(sm::qlAppNavKeyProvider));
        }
        ProviderContainer container({sm::qlAppNavKeyProvider.overrideWithValue(router::NavigationService::navigatorKey())});
        QCOMPARE(container.read(sm::qlAppNavKeyProvider), router::NavigationService::navigatorKey());
    }
};

#include "tst_navigator_key.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestNavigatorKey)
