#include "app/app_entry.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void loadsTheMainWindow()
    {
        QQmlEngine engine;
        QQuickWindow* window = ql::app::loadMainWindow(engine);
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Quillorane"));
        QVERIFY(window->width() > 0);
        // The start-up screen shows while the start-up task runs.
        auto* content = window->findChild<QQuickItem*>(QStringLiteral("windowContent"));
        QVERIFY(content);
        QVERIFY(window->findChild<QQuickItem*>(QStringLiteral("startupScreen")));

        QQmlComponent probe(&engine);
        probe.setData("import QtQml\nimport Quillorane.Shell\nQtObject { property var shell: AppShell }", QUrl());
        std::unique_ptr<QObject> made(probe.create());
        QVERIFY2(made, qPrintable(probe.errorString()));
        QVERIFY(made->property("shell").value<QObject*>());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
