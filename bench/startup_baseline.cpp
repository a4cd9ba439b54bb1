// The start-up benchmark's baseline: an empty Qt Quick Controls window with a 50-row list, built with the
// same preset as the program. Reports its first frame like the program does (QUILLORANE_REPORT_FIRST_FRAME).

#include "first_frame_report.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace {

const char kWindow[] = "import QtQuick\n"
                       "import QtQuick.Controls\n"
                       "ApplicationWindow {\n"
                       "    width: 1000\n"
                       "    height: 700\n"
                       "    title: \"Baseline\"\n"
                       "    ListView {\n"
                       "        anchors.fill: parent\n"
                       "        model: 50\n"
                       "        delegate: ItemDelegate {\n"
                       "            width: ListView.view.width\n"
                       "            text: \"Row \" + (index + 1)\n"
                       "        }\n"
                       "    }\n"
                       "}\n";

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(kWindow));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    ql::host::reportFirstFrameWhenAsked(*window);
    window->show();
    return app.exec();
}
