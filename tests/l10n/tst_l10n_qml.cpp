/*
 * Loads a QML page over a live localisation object and checks that its texts, an inserted number
 * and its mirrored layout follow the locale. The tests build a store, a Run, an engine and then
 * the page, so destruction goes the other way and the page is gone before the engine and the
 * localisation behind it. The current localisation is set through a static call, so two Runs must
 * not overlap: the end of either clears it for both.
 */
#include "kernel/qml_setup.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

// Qt's QML type registration generates the definition in the global namespace. The declaration has
// to stay outside QL_FILE_SCOPE, or it would name a different function.
void qml_register_types_Quillorane_Localization();

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace Qt::StringLiterals;

namespace {

/// One run of the app's localisation over a store: the objects a start builds.
struct Run {
    explicit Run(LanguageStore& store) : language(store), localization(language, {u"en-US"_s})
    {
        Localization::setInstance(&localization);
    }
    // The destructor body runs before the members are destroyed, so the instance pointer is
    // cleared while the localisation still exists.
    ~Run() { Localization::setInstance(nullptr); }

    // Must be declared before `localization`, whose constructor takes it: members are built in
    // declaration order.
    Language language;
    Localization localization;
};

std::unique_ptr<QQuickItem> loadPage(QQmlEngine& engine)
{
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(QL_TEST_DATA_DIR "/LanguagePage.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning().noquote() << component.errorString();
    return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(object.release()));
}

QString textOf(QQuickItem& page, const char* name)
{
    // Looks the item up by objectName at any depth. A missing item gives an empty string, so the
    // comparison fails instead of crashing.
    auto* item = page.findChild<QQuickItem*>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestL10nQml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qml_register_types_Quillorane_Localization(); }

    void pageFollowsTheLanguageWithoutRestart()
    {
        MemoryLanguageStore store;
        Run run(store);
        QQmlEngine engine;
        configureQmlEngine(engine);
        auto page = loadPage(engine);
        QVERIFY(page);
        QCOMPARE(textOf(*page, "heading"), u"Find Your Organization"_s);
        QCOMPARE(textOf(*page, "count"), u"Every 3 Days"_s);

        run.localization.switchLocale(u"en-GB"_s);
        QCOMPARE(textOf(*page, "heading"), u"Find Your Organisation"_s);
        QCOMPARE(textOf(*page, "count"), u"Every 3 Days"_s);
    }

    void dayOfMonthFromAPageIsAWholeNumber()
    {
        MemoryLanguageStore store;
        Run run(store);
        QQmlEngine engine;
        configureQmlEngine(engine);
        auto page = loadPage(engine);
        QVERIFY(page);
        QCOMPARE(textOf(*page, "day"), u"Day: 5"_s);
    }

    void choiceSurvivesARestart()
    {
        MemoryLanguageStore store;
        {
            Run first(store);
            first.localization.switchLocale(u"en-GB"_s);
        }
        // Starts with the same en-US list as the first run, so en-GB can only have come from the
        // store.
        Run second(store);
        QQmlEngine engine;
        configureQmlEngine(engine);
        auto page = loadPage(engine);
        QVERIFY(page);
        QCOMPARE(textOf(*page, "heading"), u"Find Your Organisation"_s);
    }

    void arabicLaysOutRightToLeft()
    {
        MemoryLanguageStore store;
        Run run(store);
        QQmlEngine engine;
        configureQmlEngine(engine);
        auto page = loadPage(engine);
        QVERIFY(page);
        auto* heading = page->findChild<QQuickItem*>(u"heading"_s);
        QCOMPARE(heading->x(), 0.0);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

        run.localization.switchLocale(u"ar"_s);
        QCOMPARE(run.localization.localeName(), u"ar"_s);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        // Mirrored, the left edge is what remains of the width: a heading 150 wide on a page 400
        // wide would sit at 250.
        QCOMPARE(heading->x(), page->width() - heading->width());

        run.localization.switchLocale(u"fr"_s);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(heading->x(), 0.0);
    }
};

#include "tst_l10n_qml.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestL10nQml)
