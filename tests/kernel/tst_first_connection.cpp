// The step that must run before the program's first connection: once, at the first network access manager
// (the program's own makers and the QML engine's), and at once when it is set after that.

#include "kernel/net/first_connection.h"
#include "kernel/qml_setup.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QTest>

#include <memory>
#include <thread>

namespace QL_FILE_SCOPE {

class TestFirstConnection : public QObject {
    Q_OBJECT

private slots:
    // The whole life of the step in one process: it is kept once per process.
    void runsOnceBeforeTheFirstManager()
    {
        int replaced = 0;
        int kept = 0;
        ql::net::setFirstConnectionStep([&replaced] { ++replaced; });
        // A later attempt of the start sets it again: the later step is the one that runs.
        ql::net::setFirstConnectionStep([&kept] { ++kept; });
        QCOMPARE(kept, 0);

        // The QML engine's own network access goes through the step too.
        QQmlEngine engine;
        ql::configureQmlEngine(engine);
        QVERIFY(engine.networkAccessManagerFactory());
        QCOMPARE(kept, 0);
        QNetworkAccessManager* engineManager = engine.networkAccessManager();
        QVERIFY(engineManager);
        QCOMPARE(kept, 1);

        // Makers on other threads: none runs it again.
        std::thread other([] { std::unique_ptr<QNetworkAccessManager>(ql::net::newNetworkAccessManager()); });
        other.join();
        std::unique_ptr<QNetworkAccessManager> made(ql::net::newNetworkAccessManager());
        QVERIFY(made);
        QCOMPARE(kept, 1);
        QCOMPARE(replaced, 0);

        // Set after the first connection was prepared, a step runs at once.
        int late = 0;
        ql::net::setFirstConnectionStep([&late] { ++late; });
        QCOMPARE(late, 1);
        ql::net::beforeFirstConnection();
        QCOMPARE(late, 1);
    }
};

#include "tst_first_connection.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestFirstConnection)
