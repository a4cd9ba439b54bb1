// The box store on real files: reopening, recovery of damaged files, the lock, compaction and its
// files, undo of failed appends, permissions.
#include "box_test_support.h"

#include "ql_local_storage/box_error.h"
#include "ql_local_storage/box_frame.h"
#include "ql_local_storage/box_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <csignal>

#include <sys/resource.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::BoxValue;

namespace {

QString textOf(const ql::Box& box, const QString& key)
{
    const BoxValue value = box.get(key);
    return value.is<QString>() ? *value.as<QString>() : u"<none>"_s;
}

// Each call builds a new QFileInfo, so the size is read from the file system again and not from a
// cache. A file that is not there counts as 0 bytes.
qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

// QFileInfo reports the owner's rights under the Owner flags as well as the User flags. The mask
// drops the Owner copies, so a file of mode 0600 compares equal to ReadUser | WriteUser: 0x6600
// becomes 0x0600.
QFile::Permissions permissionsOf(const QString& path)
{
    return QFileInfo(path).permissions()
           & (QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
              | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// Keeps files from growing past `limit` bytes while it lives (writes beyond it fail with EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it lets the
        // write return an error instead; the signal stays ignored after this object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        // Only the soft limit goes down. The hard limit stays, so the destructor can raise the
        // soft one again without privileges. The limit holds for every file the process writes.
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved {};
};

} // namespace

// Each test works on boxes in a temporary folder of its own: it writes through a box, closes it or
// replaces the store, in some cases damages the files by hand, then opens the box again and
// compares its contents with the files. Writes append frames, so file sizes show how much was
// written, cut off or compacted. Qt Test calls init() and cleanup() around every test function and
// every data row; a slot ending in _data supplies the rows of the test it is named after.
class TstBoxStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reopenKeepsLastValue();
    void keysInOrder();
    void deletingAbsentKeyWritesNothing();
    void damagedTailIsCut_data();
    void damagedTailIsCut();
    void boxOfAnotherKeyIsKeptAside();
    void secondOpenerFailsOnLock();
    void compactionFile_data();
    void compactionFile();
    void compactionThreshold_data();
    void compactionThreshold();
    void batchWithRepeatedKeyCompactsToLastValue();
    void deletingEveryKeyCompactsToEmptyFile();
    void compactionCopiesFramesLargerThanItsBuffer();
    void compactionOfShortFileFails();
    void failedAppendIsUndone();
    void filesArePrivate();
    void closedBoxRefusesWrites();
    void noFolder();

private:
    std::shared_ptr<ql::Box> open(const QString& name = u"box"_s) { return m_store->open(name, ql::test::fixedCipher()); }
    // The new store is built before the assignment destroys the old one. Tests may still hold
    // their old box pointer here, so the next open() gets the lock only because destroying a store
    // closes its boxes.
    void reopenStore()
    {
        m_store = std::make_unique<ql::BoxStore>();
        m_store->setFolder(m_dir->path() + u"/boxes/"_s);
    }
    QString path(const QString& file) const { return m_dir->path() + u"/boxes/"_s + file; }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ql::BoxStore> m_store;
};

void TstBoxStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    reopenStore();
}

void TstBoxStore::cleanup()
{
    // The store goes first, so that its boxes are closed while their folder still exists.
    m_store.reset();
    m_dir.reset();
}

void TstBoxStore::reopenKeepsLastValue()
{
    auto box = open(u"Settings"_s);
    box->put(u"k"_s, u"first"_s);
    const qint64 oneFrame = sizeOf(box->path());
    box->put(u"k"_s, u"second"_s);
    QCOMPARE(sizeOf(box->path()), 2 * oneFrame);
    QCOMPARE(box->supersededEntries(), 1);
    QVERIFY(m_store->isBoxOpen(u"settings"_s));
    // Box names ignore case. A box that is already open is returned as it is, so the null cipher
    // passed here has no effect on it.
    QCOMPARE(m_store->open(u"SETTINGS"_s, nullptr), box);

    reopenStore();
    box = open(u"settings"_s);
    QCOMPARE(textOf(*box, u"k"_s), u"second"_s);
    QCOMPARE(box->length(), 1);
    // The count is rebuilt from the file: the second frame of "k" supersedes the first, so a
    // reopened box is as near to its next compaction as before.
    QCOMPARE(box->supersededEntries(), 1);
}

void TstBoxStore::keysInOrder()
{
    auto box = open();
    // Integer keys (5u, 2u) and text keys share the box. Integers come first, then text by code
    // unit, so "B" (0x42) precedes "a" (0x61) whatever the order of insertion.
    box->putAll(
        {{u"b"_s, 1}, {u"a"_s, 2}, {u"B"_s, 3}, {5u, 4}, {2u, 5}, {u"\u00e9"_s, 6}, {u"\U0001F600"_s, 7}, {u"\uFFFD"_s, 8}});
    QStringList keys;
    for (const ql::BoxKey& key : box->keys())
        keys.append(key.toString());
    // UTF-16 code units: the surrogate pair (0xD83D…) sorts before U+FFFD.
    QCOMPARE(keys, (QStringList {u"2"_s, u"5"_s, u"B"_s, u"a"_s, u"b"_s, u"\u00e9"_s, u"\U0001F600"_s, u"\uFFFD"_s}));
    QCOMPARE(box->values().first(), BoxValue(5));
}

void TstBoxStore::deletingAbsentKeyWritesNothing()
{
    auto box = open();
    box->put(u"k"_s, true);
    const qint64 size = sizeOf(box->path());
    box->remove(u"absent"_s);
    box->removeAll({u"other"_s});
    QCOMPARE(sizeOf(box->path()), size);
    QCOMPARE(box->supersededEntries(), 0);
    box->remove(u"k"_s);
    QVERIFY(sizeOf(box->path()) > size);
    // The deletion frame itself is not counted; the one superseded entry is the value it removed.
    QCOMPARE(box->supersededEntries(), 1);
}

void TstBoxStore::damagedTailIsCut_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("cut");

    // A frame starts with its length, lowest byte first, and that length includes its own four
    // bytes and the four of the checksum. So 8 is the lower bound, and 7 cannot describe a frame.
    QByteArray lengthBelow8(4, '\0');
    lengthBelow8[0] = 7;
    lengthBelow8.append("garbage after the short length");
    auto cipher = ql::test::fixedCipher();
    QByteArray badKind = ql::encodeBoxFrame(u"x"_s, nullptr, cipher.get(), ql::BoxAdapters());
    badKind[4] = 5; // the checksum no longer matches either: a corrupt frame
    QByteArray otherKey = ql::encodeBoxFrame(u"x"_s, nullptr, nullptr, ql::BoxAdapters());

    // A length of 8 with a good checksum: no room for the key kind.
    QByteArray noKey(4, '\0');
    noKey[0] = 8;
    char crc[4];
    // The checksum starts from the cipher's keyCrc() and not from 0, which ties a frame to its
    // key. This frame therefore passes the checksum, and only a check for the missing key can
    // reject it.
    qToLittleEndian(quint32(crc32(cipher->keyCrc(), reinterpret_cast<const Bytef*>(noKey.constData()), 4)), crc);
    noKey.append(crc, 4);

    QTest::newRow("last frame cut by 3 bytes") << QByteArray() << 3;
    QTest::newRow("frame with no room for a key") << noKey << 0;
    QTest::newRow("length below 8") << lengthBelow8 << 0;
    QTest::newRow("three stray bytes") << QByteArray("abc") << 0;
    QTest::newRow("corrupt key kind") << badKind << 0;
    QTest::newRow("frame of another key") << otherKey << 0;
}

void TstBoxStore::damagedTailIsCut()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, cut);
    auto box = open();
    box->put(u"a"_s, u"1"_s);
    box->put(u"b"_s, u"2"_s);
    const qint64 twoFrames = sizeOf(box->path());
    box->put(u"c"_s, u"3"_s);
    const QString file = box->path();
    box->close();

    QByteArray bytes = ql::test::readFile(file);
    bytes.chop(cut);
    if (cut > 0)
        QVERIFY(ql::test::writeFile(file, bytes));
    else
        QVERIFY(ql::test::writeFile(file, bytes + tail));
    // A cut of 3 bytes damages the frame of "c", and that whole frame goes, which leaves two. In
    // the other rows chop(0) removes nothing, so `bytes` still has the size from before the tail.
    const qint64 expectedSize = cut > 0 ? twoFrames : bytes.size();

    // ignoreMessage() also fails the test when the message never comes, so this line checks that
    // the recovery was reported.
    if (cut > 0 || !tail.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, "Recovering corrupted box.");
    box = open();
    QCOMPARE(sizeOf(file), expectedSize);
    QCOMPARE(textOf(*box, u"a"_s), u"1"_s);
    QCOMPARE(textOf(*box, u"b"_s), u"2"_s);
    QCOMPARE(box->containsKey(u"c"_s), cut == 0);

    // Writing goes on from the cut, and everything reads back.
    box->put(u"d"_s, u"4"_s);
    reopenStore();
    box = open();
    QCOMPARE(textOf(*box, u"d"_s), u"4"_s);
    QCOMPARE(box->length(), cut > 0 ? 3 : 4);
}

// Under another key the file's checksums do not match from the first frame on, so the box opens
// empty. The old bytes must then survive beside it, because the right key could still read them.
void TstBoxStore::boxOfAnotherKeyIsKeptAside()
{
    auto box = open();
    box->put(u"secret"_s, u"member data"_s);
    const QString file = box->path();
    box->close();
    const QByteArray original = ql::test::readFile(file);

    QByteArray otherKey(32, '\x42');
    box = m_store->open(u"box"_s, std::make_shared<const ql::BoxCipher>(otherKey));
    QCOMPARE(box->length(), 0);
    QCOMPARE(sizeOf(file), 0);
    QCOMPARE(ql::test::readFile(file + u".unreadable"_s), original);
    QCOMPARE(permissionsOf(file + u".unreadable"_s), QFile::ReadUser | QFile::WriteUser);
    // Gives the file a frame under the other key, so that the next opening with the test key again
    // meets content it cannot read.
    box->put(u"new"_s, true);
    box->close();

    // A second time, the first copy stays and the next one gets a number.
    box = open();
    QCOMPARE(box->length(), 0);
    QVERIFY(QFile::exists(file + u".unreadable-1"_s));
    QCOMPARE(ql::test::readFile(file + u".unreadable"_s), original);
}

// Both stores live in this one process, yet the second must be refused. A lock owned by the
// process as a whole, such as an fcntl record lock, would let it in.
void TstBoxStore::secondOpenerFailsOnLock()
{
    auto box = open();
    box->put(u"k"_s, 1);
    QVERIFY(QFile::exists(path(u"box.lock"_s)));
    // A compaction file left beside an open box must survive the failed second opening.
    QVERIFY(ql::test::writeFile(path(u"box.boxdbc"_s), "x"));

    ql::BoxStore other;
    other.setFolder(m_dir->path() + u"/boxes"_s);
    try {
        other.open(u"box"_s, ql::test::fixedCipher());
        QFAIL("a second opener got the box");
    } catch (const ql::BoxError& e) {
        QCOMPARE(e.message(), u"Box \"box\" is already open in another process."_s);
    }
    // The lock has to be taken before any leftover file is touched: the holder of the box could be
    // compacting into this very file.
    QVERIFY(QFile::exists(path(u"box.boxdbc"_s)));
    QVERIFY(box->isOpen());

    box->close();
    box->close();
    QVERIFY(!QFile::exists(path(u"box.lock"_s)));
    QCOMPARE(textOf(*other.open(u"box"_s, ql::test::fixedCipher()), u"k"_s), u"<none>"_s);
    QCOMPARE(other.box(u"box"_s)->get(u"k"_s), BoxValue(1));
}

void TstBoxStore::compactionFile_data()
{
    QTest::addColumn<bool>("boxFilePresent");
    QTest::newRow("only the compaction file: restored") << false;
    QTest::newRow("both files: the compaction file is deleted") << true;
}

void TstBoxStore::compactionFile()
{
    QFETCH(bool, boxFilePresent);
    auto box = open();
    box->put(u"from"_s, u"compaction file"_s);
    box->close();
    QVERIFY(QDir().rename(path(u"box.boxdb"_s), path(u"box.boxdbc"_s)));
    if (boxFilePresent) {
        box = open();
        box->put(u"from"_s, u"box file"_s);
        box->close();
        QVERIFY(ql::test::writeFile(path(u"box.boxdbc"_s), ql::test::readFile(path(u"box.boxdbc"_s))));
    }

    if (!boxFilePresent)
        QTest::ignoreMessage(QtInfoMsg, "Restoring compacted file.");
    box = open();
    QCOMPARE(textOf(*box, u"from"_s), boxFilePresent ? u"box file"_s : u"compaction file"_s);
    QVERIFY(!QFile::exists(path(u"box.boxdbc"_s)));
}

void TstBoxStore::compactionThreshold_data()
{
    QTest::addColumn<int>("liveKeys");
    QTest::addColumn<int>("overwrites");
    QTest::addColumn<bool>("compacts");
    // A compaction needs more than 60 superseded entries and a share above 0.15, the share being
    // superseded entries divided by live keys: 61 / 500 = 0.122 is too small, 75 / 500 = 0.15 is
    // not above the bound, 76 / 500 = 0.152 is.
    QTest::newRow("61 of 100: compacts") << 100 << 61 << true;
    QTest::newRow("60 of 100: not yet") << 100 << 60 << false;
    QTest::newRow("61 of 500: share too small") << 500 << 61 << false;
    QTest::newRow("75 of 500: share exactly 0.15, not yet") << 500 << 75 << false;
    QTest::newRow("76 of 500: compacts") << 500 << 76 << true;
}

void TstBoxStore::compactionThreshold()
{
    QFETCH(int, liveKeys);
    QFETCH(int, overwrites);
    QFETCH(bool, compacts);
    auto box = open();
    ql::Box::Entries entries;
    // Three digits give all keys the same length, and "value" and "later" have five letters each,
    // so the size checks below can count in frames.
    for (int i = 0; i < liveKeys; ++i)
        entries.append({u"key%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"value"_s});
    box->putAll(entries);
    const qint64 batchSize = sizeOf(box->path()); // the batch's header and its frames
    box->put(u"key000"_s, u"later"_s);
    const qint64 frameSize = sizeOf(box->path()) - batchSize; // every value frame of this box is as long
    // Starts at 1 because key000 was overwritten above. The last put brings the count to
    // `overwrites`, so a compaction comes with that put and no append follows it before the
    // checks.
    for (int i = 1; i < overwrites; ++i)
        box->put(u"key%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"later"_s);

    QCOMPARE(box->supersededEntries(), compacts ? 0 : overwrites);
    // A compaction keeps the live frames but not the batch's header, so 100 keys leave exactly 100
    // frames. Without one, the batch stays and each overwrite adds a frame.
    QCOMPARE(sizeOf(box->path()), compacts ? liveKeys * frameSize : batchSize + overwrites * frameSize);
    QVERIFY(!QFile::exists(path(u"box.boxdbc"_s)));

    // Writes go on after the compaction; the file reads back with every value and nothing superseded.
    box->put(u"after"_s, true);
    reopenStore();
    box = open();
    QCOMPARE(box->length(), liveKeys + 1);
    QCOMPARE(box->supersededEntries(), compacts ? 0 : overwrites);
    QCOMPARE(textOf(*box, u"key000"_s), u"later"_s);
    // Each row has fewer overwrites than keys, so the last key still holds its first value.
    QCOMPARE(textOf(*box, u"key%1"_s.arg(liveKeys - 1, 3, 10, QLatin1Char('0'))), u"value"_s);
}

void TstBoxStore::batchWithRepeatedKeyCompactsToLastValue()
{
    auto box = open();
    ql::Box::Entries entries;
    for (int i = 0; i < 70; ++i)
        entries.append({u"same"_s, i});
    entries.append({u"other"_s, u"x"_s});
    box->putAll(entries);
    // 69 superseded of 2 live keys: compacted right after the batch.
    QCOMPARE(box->supersededEntries(), 0);
    box->put(u"last"_s, true);
    reopenStore();
    box = open();
    QCOMPARE(box->get(u"same"_s), BoxValue(69));
    QCOMPARE(textOf(*box, u"other"_s), u"x"_s);
    QCOMPARE(box->length(), 3);
}

void TstBoxStore::deletingEveryKeyCompactsToEmptyFile()
{
    auto box = open();
    ql::Box::Entries entries;
    for (int i = 0; i < 61; ++i)
        entries.append({u"key%1"_s.arg(i), i});
    box->putAll(entries);
    for (int i = 0; i < 60; ++i)
        box->remove(u"key%1"_s.arg(i));
    // 60 superseded entries to 1 live key is a share of 60, so here only the bound on the count
    // holds the compaction back.
    QCOMPARE(box->supersededEntries(), 60);
    // The last deletion leaves no live key: the share has no bound and the file is rewritten empty.
    box->remove(u"key60"_s);
    QCOMPARE(box->supersededEntries(), 0);
    QCOMPARE(sizeOf(box->path()), 0);
    reopenStore();
    QCOMPARE(open()->length(), 0);
}

void TstBoxStore::compactionCopiesFramesLargerThanItsBuffer()
{
    auto box = open();
    box->put(u"a"_s, u"0"_s);
    const qint64 smallFrame = sizeOf(box->path());
    const QString big(100000, u'b');
    box->put(u"big"_s, big);
    box->put(u"z"_s, u"1"_s);
    const qint64 threeFrames = sizeOf(box->path());
    // The frames of "a" and "z" are equally long, so taking two small frames from the total leaves
    // the frame of "big". It must exceed the buffer, or the copy would not need several rounds.
    QVERIFY(threeFrames - 2 * smallFrame > ql::Box::kCompactionBufferSize);
    for (int i = 0; i < 60; ++i)
        box->put(u"a"_s, QString::number(i % 10));
    const QByteArray before = ql::test::readFile(box->path());

    box->put(u"a"_s, u"x"_s); // the 61st superseded entry of 3 live keys
    QCOMPARE(box->supersededEntries(), 0);
    // The live frames in file order, copied byte for byte: "big", "z", then the last frame of "a".
    const QByteArray after = ql::test::readFile(box->path());
    QCOMPARE(after.size(), threeFrames);
    // `before` begins with the first frames of "a", "big" and "z". Skipping one small frame leaves
    // the stretch with "big" and "z", which must open the compacted file.
    QVERIFY(after.startsWith(before.mid(smallFrame, threeFrames - smallFrame)));

    reopenStore();
    box = open();
    QCOMPARE(textOf(*box, u"big"_s), big);
    QCOMPARE(textOf(*box, u"a"_s), u"x"_s);
    QCOMPARE(textOf(*box, u"z"_s), u"1"_s);
}

void TstBoxStore::compactionOfShortFileFails()
{
    auto box = open();
    for (int i = 0; i < 10; ++i)
        box->put(u"key%1"_s.arg(i), i);
    box->put(u"key0"_s, u"again"_s);
    QVERIFY(QFile::resize(box->path(), sizeOf(box->path()) - 10)); // the last live frame loses its end

    for (int attempt = 0; attempt < 2; ++attempt) { // a failed compaction does not block the next one
        try {
            box->compact();
            QFAIL("a box file shorter than its frames was compacted");
        } catch (const ql::BoxError& e) {
            QCOMPARE(e.message(), u"Could not compact box: Unexpected EOF."_s);
        }
    }
    QVERIFY(box->isOpen());
    // After the failure the box goes on with its old file and its old bookkeeping, so the
    // overwritten frame of key0 still counts.
    QCOMPARE(box->supersededEntries(), 1);
    box->close();

    QTest::ignoreMessage(QtInfoMsg, "Recovering corrupted box.");
    box = open();
    QVERIFY(!QFile::exists(path(u"box.boxdbc"_s)));
    QCOMPARE(box->length(), 10);
    // Recovery drops the damaged frame with "again". The earlier frame of key0 is then its last
    // whole one, so 0 comes back.
    QCOMPARE(box->get(u"key0"_s), BoxValue(0));
}

void TstBoxStore::failedAppendIsUndone()
{
    auto box = open();
    box->put(u"kept"_s, u"old"_s);
    box->put(u"gone"_s, 1);
    const qint64 size = sizeOf(box->path());
    {
        // The 100 spare bytes leave room for part of an append to reach the file before the write
        // fails, so the undo has to cut the file back to `size`.
        FileSizeLimit limit(rlim_t(size + 100));
        QVERIFY_THROWS_EXCEPTION(ql::BoxError, box->putAll({{u"kept"_s, QString(200, u'n')}, {u"new"_s, true}}));
        QVERIFY_THROWS_EXCEPTION(ql::BoxError, box->put(u"big"_s, QString(200, u'n')));
    }
    QCOMPARE(sizeOf(box->path()), size);
    QCOMPARE(textOf(*box, u"kept"_s), u"old"_s);
    QVERIFY(!box->containsKey(u"new"_s));
    QCOMPARE(box->length(), 2);
    QCOMPARE(box->supersededEntries(), 0);

    // This frame goes where the undo left the end of the file. If bytes of a failed append
    // remained before it, the reopened box could not read the deletion and would still hold
    // "gone".
    box->remove(u"gone"_s);
    reopenStore();
    box = open();
    QCOMPARE(box->keys(), QList<ql::BoxKey> {u"kept"_s});
    QCOMPARE(textOf(*box, u"kept"_s), u"old"_s);
}

void TstBoxStore::filesArePrivate()
{
    auto box = open();
    box->put(u"k"_s, true);
    const auto privateFile = QFile::ReadUser | QFile::WriteUser;
    QCOMPARE(permissionsOf(path(QString())), privateFile | QFile::ExeUser);
    QCOMPARE(permissionsOf(path(u"box.boxdb"_s)), privateFile);
    QCOMPARE(permissionsOf(path(u"box.lock"_s)), privateFile);
    box->close();

    // Files and a folder left open to others by an earlier version are closed on the next opening.
    QFile::setPermissions(path(QString()), QFile::Permissions(0x7755));
    // In QFile::Permissions the hex digits stand for owner, user, group and others, so 0x6644 is
    // mode 0644 and the folder's 0x7755 is mode 0755.
    QFile::setPermissions(path(u"box.boxdb"_s), QFile::Permissions(0x6644));
    box = open();
    QCOMPARE(permissionsOf(path(QString())), privateFile | QFile::ExeUser);
    QCOMPARE(permissionsOf(path(u"box.boxdb"_s)), privateFile);
}

void TstBoxStore::closedBoxRefusesWrites()
{
    auto box = open();
    box->close();
    QVERIFY(!m_store->isBoxOpen(u"box"_s));
    try {
        box->put(u"k"_s, true);
        QFAIL("a closed box took a write");
    } catch (const ql::BoxError& e) {
        QCOMPARE(e.message(), u"Box has already been closed."_s);
    }
}

void TstBoxStore::noFolder()
{
    ql::BoxStore store;
    // Without setFolder() the store has no place for files, and open() throws instead of choosing
    // a folder itself.
    QVERIFY_THROWS_EXCEPTION(ql::BoxError, store.open(u"box"_s, nullptr));
}

#include "tst_box_store.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TstBoxStore)
