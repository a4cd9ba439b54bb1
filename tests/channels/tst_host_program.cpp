// The real program under an X server without a tray host: where its window appears, that a second start
// asks it to come forward instead of running twice, and that closing the window ends it.
#include "kit/patience.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

namespace {

/// A small X client for looking at the program's windows from outside.
class XServer {
public:
    XServer() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pidAtom = atom("_NET_WM_PID");
        m_protocols = atom("WM_PROTOCOLS");
        m_deleteWindow = atom("WM_DELETE_WINDOW");
    }
    ~XServer() { xcb_disconnect(m_connection); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    /// The mapped top-level windows of process `pid`.
    QList<xcb_window_t> viewableWindowsOf(qint64 pid)
    {
        QList<xcb_window_t> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (windowPid(children[i]) == pid && viewable(children[i]))
                found.append(children[i]);
        }
        std::free(tree);
        return found;
    }

    /// Position relative to the root window (no window manager runs here) and size.
    QRect geometry(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!reply)
            return {};
        const QRect rect(reply->x, reply->y, reply->width, reply->height);
        std::free(reply);
        return rect;
    }

    /// Asks the window to close, as a window manager's close button does.
    void close(xcb_window_t window)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    qint64 windowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<const quint32*>(xcb_get_property_value(reply));
        std::free(reply);
        return pid;
    }

    bool viewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return result;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
};

const QString kProgram = QStringLiteral(QL_BINARY_DIR "/host/Quillorane");

} // namespace

class TestHostProgram : public QObject {
    Q_OBJECT

private:
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
        env.insert(u"QUILLORANE_MANAGED_FILE"_s, m_runtime.filePath(u"managed.json"_s));
        env.remove(u"QT_QPA_PLATFORM"_s);
        return env;
    }

    void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    QTemporaryDir m_runtime;
    QProcess m_first;
    QProcess m_second;

private slots:
    void initTestCase()
    {
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_first.setProcessEnvironment(programEnvironment());
        m_second.setProcessEnvironment(programEnvironment());
        m_first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_second.setProcessChannelMode(QProcess::SeparateChannels);
    }

    void cleanupTestCase()
    {
        stop(m_second);
        stop(m_first);
    }

    // Placed at the area's top right; a second start asks the running program to come forward and ends;
    // closing the window where no tray could bring it back ends the program (this display has no tray host).
    void windowPlacementReopenAndClose()
    {
        XServer x;
        QVERIFY(x.connected());

        m_first.start(kProgram);
        QVERIFY2(m_first.waitForStarted(), qPrintable(m_first.errorString()));
        QL_TRY_COMPARE(x.viewableWindowsOf(m_first.processId()).size(), 1);
        const xcb_window_t window = x.viewableWindowsOf(m_first.processId()).constFirst();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size = x.geometry(window).size();
        // Right-aligned 20 pixels in and 20 below the area's top; a window too tall for that margin is moved up
        // once it shows (the two can be seen one after the other).
        const QPoint placed = ql::host::mainWindowOrigin(QRect(QPoint(), size), area);
        QCOMPARE(placed.y(), area.top() + 20);
        const int top = area.top() + std::max(0, std::min(20, area.height() - size.height()));
        QL_TRY_COMPARE(x.geometry(window).topLeft(), QPoint(placed.x(), top));

        m_second.start(kProgram);
        QVERIFY(m_second.waitForFinished(30000));
        QCOMPARE(m_second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_second.exitCode(), 0);
        // The terminal says why nothing new opened (the window may come forward on another screen or desktop).
        QVERIFY(m_second.readAllStandardError().contains("Quillorane is already running: its window was asked to come forward."));
        QCOMPARE(x.viewableWindowsOf(m_first.processId()).size(), 1);
        QCOMPARE(m_first.state(), QProcess::Running);

        // Whether the start-up has run by now or not, the close ends the program.
        x.close(window);
        QVERIFY(m_first.waitForFinished(30000));
        QCOMPARE(m_first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_first.exitCode(), 0);
    }

    // Started where no display is named (a remote shell): a plain word and a failure status, not an abort.
    void withoutADisplayItSaysSo()
    {
        QProcess program;
        QProcessEnvironment env = programEnvironment();
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        program.setProcessEnvironment(env);
        program.start(kProgram);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QByteArray said = program.readAllStandardError();
        QVERIFY2(said.contains("Quillorane needs a display"), said.constData());
        QVERIFY2(said.contains("xvfb-run"), said.constData());
    }
};

#include "tst_host_program.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != u"xcb")
        return 77;
    QL_FILE_SCOPE::TestHostProgram test;
    return QTest::qExec(&test, argc, argv);
}
