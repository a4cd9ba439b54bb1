/*
 * Checks that a theme mode written through the key-value layers can be read back after everything
 * was closed. A Session plays one run of the program: it opens the box, stacks the storage layers
 * on it and takes them down at its end. The tests end one Session before opening the next with the
 * same folder and key, so the second cannot rely on the first one's objects.
 */
#include "kernel/random_source.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_store.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_ui_toolkit/theme_mode_storage.h"

#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::ui::ThemeMode;

// The theme mode kept in the real encrypted general box, across a restart.
class TestThemeStore : public QObject {
    Q_OBJECT

    struct Session {
        ql::BoxStore store;
        std::shared_ptr<ql::Box> box;
        std::unique_ptr<ql::KeyValueStorage> values;
        std::unique_ptr<ql::ui::KeyValueThemeStore> themeStore;
        std::unique_ptr<ql::ui::ThemeModeStorage> modes;

        Session(const QString& folder, const QByteArray& key)
        {
            store.setFolder(folder);
            box = store.open(ql::KeyValueStorage::boxName(), std::make_shared<const ql::BoxCipher>(key));
            values = std::make_unique<ql::KeyValueStorage>(box);
            themeStore = std::make_unique<ql::ui::KeyValueThemeStore>(*values);
            modes = std::make_unique<ql::ui::ThemeModeStorage>(*themeStore);
        }
        // Layers go in reverse order of construction, since each was built from the one below; the
        // box handle is dropped before the store closes.
        ~Session()
        {
            modes.reset();
            themeStore.reset();
            values.reset();
            box.reset();
            store.closeAll();
        }
    };

    QTemporaryDir m_dir;
    // Shared by both sessions of a test, as the second must decrypt what the first wrote.
    QByteArray m_key = ql::secureRandomBytes(32);

private slots:
    void chosenModeSurvivesARestart()
    {
        {
            Session first(m_dir.path(), m_key);
            QCOMPARE(first.modes->getTheme(), std::nullopt);
            QCoro::waitFor(first.modes->setTheme(ThemeMode::Light));
            QCOMPARE(first.values->getString(u"theme"_s), u"ThemeMode.light"_s);
        }
        Session second(m_dir.path(), m_key);
        QCOMPARE(second.modes->getTheme(), std::optional<ThemeMode>(ThemeMode::Light));
    }

    void unknownStoredTextIsNoMode()
    {
        // A separate folder, because chosenModeSurvivesARestart expects m_dir to start without a
        // mode.
        QTemporaryDir dir;
        {
            Session first(dir.path(), m_key);
            // Written below the mode storage, since setTheme takes a ThemeMode and not a free
            // text.
            QCoro::waitFor(first.values->putString(u"theme"_s, u"ThemeMode.bogus"_s));
        }
        Session second(dir.path(), m_key);
        QCOMPARE(second.modes->getTheme(), std::nullopt);
    }
};

#include "tst_ui_theme_store.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestThemeStore)
