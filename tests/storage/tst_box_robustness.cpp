// The box store against crashes and hostile files: a batch cut at any byte, or killed mid-write in a
// real process, reads back whole or not at all; an opener racing a closing box takes the lock of the
// file that stays; a file whose every level claims huge counts fails to read under a small machine's
// address space instead of ending the process.
#include "box_test_support.h"

#include "kit/forked_child.h"
#include "ql_local_storage/box.h"
#include "ql_local_storage/box_error.h"
#include "ql_local_storage/box_lock.h"
#include "ql_local_storage/box_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <csignal>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::BoxValue;

namespace {

QString keyOf(int i)
{
    return u"key%1"_s.arg(i, 2, 10, QLatin1Char('0'));
}

// One batch of `keys` keys: every key holds the batch's number, padded so that the append is long.
ql::Box::Entries batch(int number, int keys, int padding)
{
    ql::Box::Entries entries;
    for (int i = 0; i < keys; ++i)
        entries.append({keyOf(i), QByteArray::number(number) + ':' + QByteArray(padding, 'x')});
    return entries;
}

// The batch number that each of the `keys` keys holds; -1 when the box holds none of them, -2 when only
// some of them or different batches.
int batchNumberOf(const ql::Box& box, int keys)
{
    std::optional<int> number;
    int present = 0;
    for (int i = 0; i < keys; ++i) {
        const BoxValue value = box.get(keyOf(i));
        if (!value.is<QByteArray>())
            continue;
        ++present;
        const int n = value.as<QByteArray>()->split(':').first().toInt();
        if (number && *number != n)
            return -2;
        number = n;
    }
    if (present == 0)
        return -1;
    return present == keys ? *number : -2;
}

qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

} // namespace

class TstBoxRobustness : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void batchCutAtAnyByteIsWholeOrAbsent_data()
    {
        QTest::addColumn<bool>("deletions");
        QTest::newRow("values") << false;
        QTest::newRow("deletions") << true;
    }
    void batchCutAtAnyByteIsWholeOrAbsent()
    {
        QFETCH(bool, deletions);
        constexpr int keys = 4;
        const QString file = folder() + u"/box.boxdb"_s;
        qint64 before = 0;
        {
            ql::BoxStore store;
            store.setFolder(folder());
            auto box = store.open(u"box"_s, ql::test::fixedCipher());
            box->put(u"single"_s, true);
            if (deletions)
                box->putAll(batch(1, keys, 3));
            before = sizeOf(file);
            if (deletions) {
                QList<ql::BoxKey> all;
                for (int i = 0; i < keys; ++i)
                    all.append(keyOf(i));
                box->removeAll(all);
            } else {
                box->putAll(batch(1, keys, 3));
            }
        }
        const QByteArray whole = ql::test::readFile(file);
        const int old = deletions ? 1 : -1;
        const int written = deletions ? -1 : 1;
        for (qsizetype cut = before; cut <= whole.size(); ++cut) {
            QVERIFY(ql::test::writeFile(file, whole.first(cut)));
            if (cut > before && cut < whole.size())
                QTest::ignoreMessage(QtInfoMsg, "Recovering corrupted box.");
            ql::BoxStore store;
            store.setFolder(folder());
            auto box = store.open(u"box"_s, ql::test::fixedCipher());
            const int expected = cut == whole.size() ? written : old;
            QVERIFY2(batchNumberOf(*box, keys) == expected, qPrintable(u"cut at %1 of %2"_s.arg(cut).arg(whole.size())));
            QCOMPARE(box->get(u"single"_s), BoxValue(true));
            QCOMPARE(sizeOf(file), cut == whole.size() ? cut : before);
        }
    }

    // A writer process appends batches of 4 MiB and is killed while it appends the second one: the
    // parent watches the file grow and kills the writer once it passes a point that differs per trial.
    // Whatever the writer had written, the box reopens with one whole batch. No outcome depends on when
    // the kill lands; a kill that comes too late finds the batch whole.
    void killedWriterLeavesWholeBatches()
    {
        constexpr int kTrials = 12;
        constexpr int keys = 16;
        int cutShort = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            const QString trialFolder = folder() + u"/trial%1"_s.arg(trial);
            const QString file = trialFolder + u"/crash.boxdb"_s;
            int ready[2];
            QVERIFY(::pipe(ready) == 0);
            std::fflush(nullptr);
            const pid_t writer = ::fork();
            QVERIFY(writer >= 0);
            if (writer == 0) {
                ::close(ready[0]);
                try {
                    ql::BoxStore store;
                    store.setFolder(trialFolder);
                    auto box = store.open(u"crash"_s, nullptr);
                    for (int n = 0; n < 3; ++n) {
                        box->putAll(batch(n, keys, 256 * 1024));
                        if (n == 0 && ::write(ready[1], "r", 1) != 1)
                            ::_exit(2);
                    }
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            ::close(ready[1]);
            char byte = 0;
            const bool started = ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            int status = 0;
            bool ended = false;
            if (started) {
                const qint64 first = sizeOf(file);
                const qint64 target = first + 1 + trial * (first / kTrials);
                while (!ended && sizeOf(file) < target)
                    ended = ::waitpid(writer, &status, WNOHANG) == writer;
            }
            if (!ended) {
                ::kill(writer, SIGKILL);
                ::waitpid(writer, &status, 0);
            }
            QVERIFY2(started, "the writer did not finish its first batch");

            const qint64 left = sizeOf(file);
            // "Recovering corrupted box." only when the kill cut a batch short.
            const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
            ql::BoxStore store;
            store.setFolder(trialFolder);
            auto box = store.open(u"crash"_s, nullptr);
            qInstallMessageHandler(previous);
            const int number = batchNumberOf(*box, keys);
            QVERIFY2(number >= 0, qPrintable(u"trial %1: a batch came back in part"_s.arg(trial)));
            cutShort += sizeOf(file) < left ? 1 : 0;
        }
        qInfo("%d of %d kills cut a batch short", cutShort, kTrials);
    }

    // An opener that locked the file of a box while it was closing (and deleting that file) does not
    // hold the box: it takes the lock of the file now at the path, so a later opener is kept out.
    void openerRacingAClosingBoxLocksTheFileThatStays()
    {
        ql::BoxStore store;
        store.setFolder(folder());
        auto box = store.open(u"box"_s, ql::test::fixedCipher());
        box->put(u"k"_s, 1);
        const QString lockPath = folder() + u"/box.lock"_s;
        int tries = 0;
        const int fd = ql::lockBoxFile(lockPath, u"box"_s, [&] {
            ++tries;
            box->close(); // deletes the lock file and releases its lock
        });
        QCOMPARE(tries, 2);
        QVERIFY(QFile::exists(lockPath));

        ql::BoxStore later;
        later.setFolder(folder());
        try {
            later.open(u"box"_s, ql::test::fixedCipher());
            QFAIL("a later opener got the box while another held it");
        } catch (const ql::BoxError& e) {
            QCOMPARE(e.message(), u"Box \"box\" is already open in another process."_s);
        }
        ql::unlockBoxFile(fd, lockPath);
        QCOMPARE(later.open(u"box"_s, ql::test::fixedCipher())->get(u"k"_s), BoxValue(1));
    }

    // 16 MiB of one frame whose value nests lists as deep as allowed, each claiming as many items as the
    // bytes left could hold; the innermost list's first item is not a value.
    void hugeCountsAtEveryLevelAreAReadError()
    {
        if (!ql::test::addressSpaceLimitWorks())
            QSKIP("no address-space limit under AddressSanitizer");
        constexpr qsizetype size = 16 * 1024 * 1024;
        QByteArray frame(4, '\0');
        frame += char(1); // text key
        frame += char(1);
        frame += 'k';
        for (int level = 0; level < ql::kMaxBoxValueDepth; ++level) {
            const auto left = quint32(size - 4 - frame.size() - 5);
            char header[5] = {10};
            qToLittleEndian(left, header + 1);
            frame.append(header, 5);
        }
        frame.append(size - 4 - frame.size(), char(0xEE));
        qToLittleEndian(quint32(size), frame.data());
        char crc[4];
        qToLittleEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(frame.constData()), uInt(frame.size()))), crc);
        frame.append(crc, 4);
        QDir().mkpath(folder());
        QVERIFY(ql::test::writeFile(folder() + u"/huge.boxdb"_s, frame));

        const int status = ql::test::runInChild(
            [&] {
                ql::BoxStore store;
                store.setFolder(folder());
                try {
                    store.open(u"huge"_s, nullptr);
                    return 1;
                } catch (const ql::BoxError& e) {
                    return e.message().startsWith(u"Cannot read, unknown typeId: 238."_s) ? 0 : 2;
                }
            },
            rlim_t(8) << 30);
        QCOMPARE(status, 0);
    }

private:
    QString folder() const { return m_dir->path() + u"/boxes"_s; }

    std::unique_ptr<QTemporaryDir> m_dir;
};

#include "tst_box_robustness.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TstBoxRobustness)
