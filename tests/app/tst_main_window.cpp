#include "app/app_entry.h"

#include <QGuiApplication>
#include <QQmlEngine>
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
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
