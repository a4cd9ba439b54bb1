// Why the keychain cannot be used, told apart in real set-ups: each row starts this program again as a
// child ("--child") in its own environment (no bus; a private bus without a Secret Service; a private bus
// with gnome-keyring without a keyring, locked, or unlocked; a locked one on a bus that knows no keyring
// prompter) with a throwaway home and no display, so no prompt ever shows and the member's own keyring is
// never touched. The child writes one entry through the keychain store and prints what came of it.
#include "platform/secure_store/keychain_secure_store.h"
#include "platform/secure_store/keychain_trouble.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString troubleName(ql::KeychainTrouble trouble)
{
    switch (trouble) {
    case ql::KeychainTrouble::NoSessionBus:
        return u"NoSessionBus"_s;
    case ql::KeychainTrouble::NoSecretService:
        return u"NoSecretService"_s;
    case ql::KeychainTrouble::NoKeyring:
        return u"NoKeyring"_s;
    case ql::KeychainTrouble::Locked:
        return u"Locked"_s;
    case ql::KeychainTrouble::UnlockRefused:
        return u"UnlockRefused"_s;
    case ql::KeychainTrouble::Other:
        break;
    }
    return u"Other"_s;
}

// The child: one write through the store, then (for "slow") the diagnosis of a locked keyring whose call
// took as long as a prompt answered by a person, or (for "quick") no time at all; for "prompter" the same with the desktop's
// keyring prompter on the bus, as it stays there a while after a prompt it showed was answered.
QCoro::Task<void> childRun(QString mode)
{
    ql::KeychainSecureStore store(u"QuilloraneTest-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QString result;
    try {
        co_await store.write(u"k"_s, u"v"_s);
        result = u"ok"_s;
    } catch (const ql::KeychainUnavailable& e) {
        result = troubleName(e.trouble()) + u" | "_s + e.message().value_or(QString());
    } catch (const std::exception& e) {
        result = u"other exception | "_s + QString::fromUtf8(e.what());
    }
    if (mode == u"prompter"_s && !QDBusConnection::sessionBus().registerService(u"org.gnome.keyring.SystemPrompter"_s))
        result = u"cannot stand in for the prompter"_s;
    else if (!mode.isEmpty()) {
        ql::KeychainFailure failure {4, u"locked collection"_s, mode == u"quick"_s ? 0s : 2s};
        const ql::KeychainTrouble trouble = co_await ql::diagnoseKeychain(std::move(failure));
        result = troubleName(trouble);
    }
    std::printf("RESULT %s\n", result.toUtf8().constData());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    auto task = childRun(mode);
    return app.exec();
}

// A session bus that knows no services at all, or (given a folder of service files) only those.
QByteArray busConfig(const QString& serviceDir = QString())
{
    QByteArray config = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                        "<busconfig>\n"
                        "  <type>session</type>\n"
                        "  <listen>unix:tmpdir=/tmp</listen>\n"
                        "  <auth>EXTERNAL</auth>\n";
    if (!serviceDir.isEmpty())
        config += "  <servicedir>" + serviceDir.toUtf8() + "</servicedir>\n";
    config += "  <policy context=\"default\">\n"
              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n"
              "    <allow own=\"*\"/>\n"
              "  </policy>\n"
              "</busconfig>\n";
    return config;
}

// The one service of a bus that starts gnome-keyring when asked and nothing else (no keyring prompter).
const char* const kKeyringService = "[D-BUS Service]\n"
                                    "Name=org.freedesktop.secrets\n"
                                    "Exec=%1 --start --foreground --components=secrets\n";

const char* const kUnlock = "printf ci-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1; ";
const char* const kLock =
    "dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
    "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null "
    "|| exit 1; ";

} // namespace

class TstKeychainTrouble : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void causeTold_data();
    void causeTold();
    void causeFoundBehindAnotherFailure();
};

void TstKeychainTrouble::initTestCase()
{
    for (const char* tool : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(u"%1 is missing"_s.arg(QString::fromLatin1(tool))));
    }
}

void TstKeychainTrouble::causeTold_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no session bus") << u"none"_s << QString() << u"NoSessionBus"_s;
    QTest::newRow("a bus without a Secret Service") << u"bare bus"_s << QString() << u"NoSecretService"_s;
    QTest::newRow("gnome-keyring without a keyring") << u"bus"_s << QString() << u"NoKeyring"_s;
    QTest::newRow("a locked keyring, no prompt shown") << u"locked"_s << QString() << u"Locked"_s;
    // The keyring's prompter could not start (no display): however long the call took, nobody refused.
    QTest::newRow("a locked keyring, no prompt shown, a slow call") << u"locked"_s << u"slow"_s << u"Locked"_s;
    QTest::newRow("a locked keyring, a prompt answered no") << u"locked"_s << u"prompter"_s << u"UnlockRefused"_s;
    // Without a keyring prompter to ask, only the time the call took tells a refusal.
    QTest::newRow("a locked keyring without a prompter, a quick call") << u"locked, no prompter"_s << u"quick"_s << u"Locked"_s;
    QTest::newRow("a locked keyring without a prompter, a slow call")
        << u"locked, no prompter"_s << u"slow"_s << u"UnlockRefused"_s;
    QTest::newRow("an unlocked keyring") << u"unlocked"_s << QString() << u"ok"_s;
}

void TstKeychainTrouble::causeTold()
{
    QFETCH(QString, setUp);
    QFETCH(QString, mode);
    QFETCH(QString, expected);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString runtime = home.filePath(u"runtime"_s);
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u".local/share"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
    env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u".cache"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    QVERIFY(QDir().mkpath(home.filePath(u".local/share"_s)));
    QVERIFY(QDir().mkpath(home.filePath(u".cache"_s)));

    QStringList child {QCoreApplication::applicationFilePath(), u"--child"_s};
    if (!mode.isEmpty())
        child << mode;
    QString program;
    QStringList arguments;
    if (setUp == u"none"_s) {
        program = child.takeFirst();
        arguments = child;
    } else if (setUp == u"bare bus"_s) {
        QFile config(home.filePath(u"bare-bus.conf"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(busConfig());
        config.close();
        program = u"dbus-run-session"_s;
        arguments = QStringList {u"--config-file="_s + config.fileName(), u"--"_s} + child;
    } else if (setUp == u"bus"_s) {
        program = u"dbus-run-session"_s;
        arguments = QStringList {u"--"_s} + child;
    } else {
        QString script = QString::fromLatin1(kUnlock);
        if (setUp.startsWith(u"locked"_s))
            script += QString::fromLatin1(kLock);
        script += u"exec \"$@\""_s;
        program = u"dbus-run-session"_s;
        arguments = QStringList {u"--"_s, u"sh"_s, u"-c"_s, script, u"sh"_s} + child;
        if (setUp == u"locked, no prompter"_s) {
            const QString services = home.filePath(u"services"_s);
            QVERIFY(QDir().mkpath(services));
            QFile service(services + u"/org.freedesktop.secrets.service"_s);
            QVERIFY(service.open(QIODevice::WriteOnly));
            service.write(
                QString::fromLatin1(kKeyringService).arg(QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s)).toUtf8());
            service.close();
            QFile config(home.filePath(u"keyring-bus.conf"_s));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(busConfig(services));
            config.close();
            arguments.prepend(u"--config-file="_s + config.fileName());
        }
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(60'000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QString result;
    for (const QString& line : out.split(u'\n')) {
        if (line.startsWith(u"RESULT "_s))
            result = line.mid(7);
    }
    QVERIFY2(!result.isEmpty(), qPrintable(out + err));
    QVERIFY2(result == expected || result.startsWith(expected + u" | "_s), qPrintable(result + u"\n"_s + err));
    // The failure's text names the cause first, then the keychain's own words.
    if (expected != u"ok"_s && mode.isEmpty()) {
        QString cause;
        for (ql::KeychainTrouble trouble : {ql::KeychainTrouble::NoSessionBus, ql::KeychainTrouble::NoSecretService,
                                            ql::KeychainTrouble::NoKeyring, ql::KeychainTrouble::Locked}) {
            if (troubleName(trouble) == expected)
                cause = ql::keychainTroubleText(trouble);
        }
        QVERIFY2(result.mid(expected.size() + 3).startsWith(cause + u" ("_s), qPrintable(result));
    }
}

// The start-up sees the keychain's failure wrapped (the box storage's own failure, nested): the cause is
// still found.
void TstKeychainTrouble::causeFoundBehindAnotherFailure()
{
    std::exception_ptr failure;
    try {
        try {
            throw ql::KeychainUnavailable(ql::KeychainTrouble::NoSecretService, u"OtherError"_s, u"no service"_s);
        } catch (...) {
            std::throw_with_nested(ql::Exception("Cannot read from secure storage"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    QCOMPARE(ql::keychainTroubleOf(failure), std::optional(ql::KeychainTrouble::NoSecretService));

    std::exception_ptr plain;
    try {
        throw ql::Exception("no keyring words here");
    } catch (...) {
        plain = std::current_exception();
    }
    QCOMPARE(ql::keychainTroubleOf(plain), std::nullopt);
    QCOMPARE(ql::keychainTroubleOf(nullptr), std::nullopt);
}

#include "tst_keychain_trouble.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return QL_FILE_SCOPE::childMain(argc, argv);
    QCoreApplication app(argc, argv);
    QL_FILE_SCOPE::TstKeychainTrouble test;
    return QTest::qExec(&test, argc, argv);
}
