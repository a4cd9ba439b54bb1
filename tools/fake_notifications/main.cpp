// ql-fake-notifications: the desktop's notification service ("org.freedesktop.Notifications") on the
// session bus, for trying notification taps in the running program. Prints one line per notification
// ("notify <id> <summary> | <body>") and reads commands, one a line, from standard input:
//   click <id>    the member clicks it: "ActionInvoked" (default action), then "NotificationClosed"
//                 (reason 2), as desktops report a click
//   click         the same for the last notification
//   close <id>    the member dismisses it
// Start it inside the program's session bus (for example in the same `dbus-run-session`).

#include "kit/fake_notification_daemon.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ql::test::FakeNotificationDaemon daemon;
    if (!daemon.registered()) {
        std::fprintf(stderr, "ql-fake-notifications: cannot own org.freedesktop.Notifications on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    qsizetype printed = 0;
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        for (; printed < daemon.calls.size(); ++printed) {
            const auto& call = daemon.calls.at(printed);
            std::printf("notify %u %s | %s\n", call.id, qPrintable(call.summary), qPrintable(call.body));
        }
        std::fflush(stdout);
    });
    report.start(200);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QTextStream in(stdin);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        const QString line = in.readLine();
        if (line.isNull()) {
            input.setEnabled(false);
            return;
        }
        const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        uint id = words.size() > 1 ? words.at(1).toUInt() : (daemon.calls.isEmpty() ? 0 : daemon.calls.last().id);
        if (words.first() == QLatin1String("click")) {
            daemon.invokeAction(id);
            daemon.close(id, 2);
            std::printf("clicked %u\n", id);
        } else if (words.first() == QLatin1String("close")) {
            daemon.close(id, 2);
            std::printf("closed %u\n", id);
        }
        std::fflush(stdout);
    });
    return app.exec();
}
