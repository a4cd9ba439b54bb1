/*
 * Checks how the program picks its scene graph, which happens in two steps: readSceneGraphFacts
 * gathers facts from the environment and a device folder, and chooseSceneGraph turns such facts
 * into a choice. The steps are tested apart, the decision with facts filled in by hand and the
 * reading with temporary folders and environment variables. The main function clears the two
 * renderer variables first, so the results do not depend on the shell that starts the test.
 */
#include "scene_graph_choice.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::host::SceneGraph;
using ql::host::SceneGraphFacts;

class TestSceneGraphChoice : public QObject {
    Q_OBJECT

private slots:
    // Software is expected in one situation: the environment names no renderer, the platform is
    // X11 or Wayland, and there is no graphics device. Changing any one of these gives QtDefault.
    // The environment row, for example, has the facts of the first row except for that flag.
    void choice_data()
    {
        QTest::addColumn<bool>("environment");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("device");
        QTest::addColumn<SceneGraph>("expected");
        QTest::newRow("X11 without a device") << false << u"xcb"_s << false << SceneGraph::Software;
        QTest::newRow("Wayland without a device") << false << u"wayland"_s << false << SceneGraph::Software;
        QTest::newRow("Wayland with a device") << false << u"wayland-egl"_s << true << SceneGraph::QtDefault;
        QTest::newRow("X11 with a device") << false << u"xcb"_s << true << SceneGraph::QtDefault;
        QTest::newRow("the environment names a renderer") << true << u"xcb"_s << false << SceneGraph::QtDefault;
        QTest::newRow("offscreen decides for itself") << false << u"offscreen"_s << false << SceneGraph::QtDefault;
        QTest::newRow("minimal has no OpenGL") << false << u"minimal"_s << false << SceneGraph::QtDefault;
    }
    void choice()
    {
        QFETCH(bool, environment);
        QFETCH(QString, platform);
        QFETCH(bool, device);
        QFETCH(SceneGraph, expected);
        SceneGraphFacts facts;
        facts.chosenByEnvironment = environment;
        facts.platform = platform;
        facts.hasGraphicsDevice = device;
        QCOMPARE(ql::host::chooseSceneGraph(facts), expected);
    }

    // An entry counts by its name: renderD128 or card0 means a device, while by-path and
    // controlD64, which can lie in the same folder, do not.
    void devices_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("expected");
        QTest::newRow("a render node") << QStringList {u"renderD128"_s} << true;
        QTest::newRow("a card only") << QStringList {u"card0"_s} << true;
        QTest::newRow("other entries only") << QStringList {u"by-path"_s, u"controlD64"_s} << false;
        QTest::newRow("empty folder") << QStringList {} << false;
    }
    void devices()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Plain empty files take the place of device nodes, which shows that the names are enough
        // and nothing is opened as a device.
        for (const QString& entry : entries) {
            QFile file(folder.filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(ql::host::readSceneGraphFacts(folder.path()).hasGraphicsDevice, expected);
    }

    // The folder named here was never created inside the temporary one. It has to read like an
    // empty folder, not as an error.
    void missingDeviceFolderMeansNoDevice()
    {
        QTemporaryDir folder;
        QVERIFY(!ql::host::readSceneGraphFacts(folder.filePath(u"dri"_s)).hasGraphicsDevice);
    }

    // Either variable is enough on its own. A variable that is set but empty does not count as a
    // choice.
    void environmentVariablesDecide_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("QT_QUICK_BACKEND") << QByteArray("QT_QUICK_BACKEND") << QByteArray("rhi") << true;
        QTest::newRow("QSG_RHI_BACKEND") << QByteArray("QSG_RHI_BACKEND") << QByteArray("opengl") << true;
        QTest::newRow("set but empty") << QByteArray("QT_QUICK_BACKEND") << QByteArray("") << false;
    }
    void environmentVariablesDecide()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(bool, expected);
        const QByteArray before = qgetenv(variable.constData());
        // qgetenv returns an empty array both for an unset variable and for an empty one, so this
        // flag is needed to restore the right state.
        const bool wasSet = qEnvironmentVariableIsSet(variable.constData());
        qputenv(variable.constData(), value);
        const bool chosen = ql::host::readSceneGraphFacts().chosenByEnvironment;
        // The old state is restored before the comparison, because a failing QCOMPARE returns at
        // once and would leave the variable changed for the next row.
        if (wasSet)
            qputenv(variable.constData(), before);
        else
            qunsetenv(variable.constData());
        QCOMPARE(chosen, expected);
    }
};

#include "tst_scene_graph_choice.moc"

} // namespace QL_FILE_SCOPE

// The variables are cleared before the application object exists and before any row runs. If
// QSG_RHI_BACKEND were inherited from the shell, the row with an empty QT_QUICK_BACKEND would
// still find a renderer chosen and fail.
int main(int argc, char* argv[])
{
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QSG_RHI_BACKEND");
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestSceneGraphChoice test;
    return QTest::qExec(&test, argc, argv);
}
