// The country list and picker, and the country reports, against the kit's fake member API: the asset's
// order and default, the picker's search and choice by name or native name (an unknown name stores
// nothing), the picker page in a real QML engine (sticky headers, prefixes, the highlighted row, the
// last search kept), the reports' requests, rows and colours, their failures (never left loading or
// busy), the preview opened only through the desktop opener, and the report page's two layouts. With
// QL_COUNTRY_SCREENSHOTS naming a folder, the screenshots slot saves the pages in light and dark.

#include "core/http_client/country_list.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/route_table.h"
#include "safety_pages.h"
#include "ui/mobile/safety/country_report_page.h"
#include "ui/mobile/safety/country_report_provider.h"
#include "ui/mobile/safety/country_select.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::CountryModel;
using ql::safety::CountryReportEntity;
using ql::test::Reply;
using ql::test::SafetyRun;

using ql::test::firstNamed;

namespace {

// Ratings given as words, and their legend.
const QByteArray kWordRatingsJson = R"({"status":200,"code":0,"message":"OK","data":[
    {"countryCode":"FR","countryName":"France","rating":"2"},
    {"countryCode":"AF","countryName":"Afghanistan","rating":"EXTREME"},
    {"countryCode":"DE","countryName":"Germany","rating":"INSIGNIFICANT"}]})";
// Each rating of the list above has one entry here with exactly the same text. The lengths run
// from one character ("2") to thirteen ("INSIGNIFICANT"), which is what ratingWordsFit needs to
// see both the round badge and the widened one.
const QByteArray kWordLegendJson = R"({"status":200,"code":0,"message":"OK","data":[
    {"rating":"2","label":"Moderate","colorDarkTheme":"#00FF00","textColorDarkTheme":"#102030"},
    {"rating":"EXTREME","label":"Extreme","colorDarkTheme":"#FF0000","textColorDarkTheme":"#FFFFFF"},
    {"rating":"INSIGNIFICANT","label":"Insignificant","colorDarkTheme":"#0000FF","textColorDarkTheme":"#FFFFFF"}]})";
// The same two paths serve for registering the answers and for finding the recorded requests, so
// the two sides cannot drift apart.
const QByteArray kRatingsPath = "/api/v2/travel-reports/ratings";
const QByteArray kLegendPath = "/api/v2/travel-reports/rating-info";

// Each row is a case of its own against kLegendJson: "2" has two entries, "5" a dark colour
// without a hash, "1" an entry without dark colours, and "9" no entry. The order follows neither
// name, code nor rating, so a test that finds it unchanged also shows that nothing sorted the
// rows.
const QByteArray kRatingsJson = R"({"status":200,"code":0,"message":"OK","data":[
    {"countryCode":"FR","countryName":"France","rating":"2"},
    {"countryCode":"AF","countryName":"Afghanistan","rating":"5"},
    {"countryCode":"DE","countryName":"Germany","rating":"1"},
    {"countryCode":"ZZ","countryName":"Nowhere","rating":"9"}]})";
// Two entries of rating "2": the first one counts; rating "1" has no dark colours.
const QByteArray kLegendJson = R"({"status":200,"code":0,"message":"OK","data":[
    {"rating":"1","label":"Low","colorLightTheme":"#FFFFFF"},
    {"rating":"2","label":"Moderate","colorLightTheme":"#000000","colorDarkTheme":"#00FF00","textColorDarkTheme":"#102030"},
    {"rating":"2","label":"Later","colorDarkTheme":"#FF0000","textColorDarkTheme":"#FF0000"},
    {"rating":"5","label":"Extreme","colorDarkTheme":"ff0000","textColorDarkTheme":"#FFFFFF"}]})";

// `data` is pasted in as raw JSON, so the caller brings the quotes: "\"\"" gives an empty string
// as data, while "null" gives a JSON null.
QByteArray previewJson(const QByteArray& data)
{
    return R"({"status":200,"code":0,"message":"OK","data":)" + data + "}";
}

// Takes the place of the desktop's browser for the whole test class. It keeps each URL that
// reaches it, so an empty list after a tap means that the address was stopped before the launcher.
class RecordingUrlLauncher final : public ql::ui::UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        launched.append(url);
        return true;
    }
    QList<QUrl> launched;
};

// Keeps the order of the list, so comparing the result checks which countries were found and how
// they are sorted.
QStringList names(const QList<CountryModel>& countries)
{
    QStringList found;
    for (const CountryModel& country : countries)
        found.append(country.name);
    return found;
}

} // namespace

// A slot that needs a page calls startRun(), opens the page through the router and leaves the
// teardown to cleanup(). A slot that only needs providers makes a SafetyRun on its own stack, and
// m_run stays null. The log sink, theme and launcher are shared by all slots, so a slot that
// changes the language or the colour scheme has to put it back.
class TestCountry : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    std::unique_ptr<ql::test::QmlTestTheme> m_texts;
    RecordingUrlLauncher m_launcher;
    std::unique_ptr<SafetyRun> m_run;
    // Declared after m_run and therefore destroyed before it, the same order as in cleanup(),
    // because the window and the pages work with the run's router and container.
    ql::test::SafetyPageStage m_stage;

    /// A signed-in run whose URL opener is the desktop one, as the desktop start-up installs it.
    void startRun(QSize size = QSize(480, 720))
    {
        m_run = std::make_unique<SafetyRun>(std::vector<ql::Override> {
            ql::router::openUriProvider.overrideWithValue(std::make_shared<ql::ui::DesktopOpenUriHandler>())});
        m_stage.start(*m_run, size);
        // follow() asks this with the QML address the route table gives for the top page, not with
        // the location that was pushed. A page of any other address is not made, so a new screen
        // tested here must be added to the filter.
        const auto countryPage = [](const QString& url) {
            return url == QLatin1String(ql::router::kSafetySettingSelectCountryPage)
                   || url == QLatin1String(ql::router::kCountryReportPage);
        };
        // Connected only after start(), because the window is the context of the connection: when
        // stop() deletes the window, the handler goes with it. With false the pages below stay
        // visible, which makes no difference while a test closes one page before it opens the
        // next.
        m_stage.follow(*m_run->router, countryPage, false);
    }

    // The push makes the router report a change, and the handler from follow() builds the page and
    // appends it to the stage's list, so the last entry is the new page once run() returns. Null
    // means that no page was made; this relies on earlier pages having been popped, which also
    // takes them off the list.
    QQuickItem* open(const QString& location, const QVariantMap& extra)
    {
        ql::test::run(m_run->router->push(location, extra));
        if (m_stage.pages.isEmpty() || !m_stage.pages.last())
            return nullptr;
        m_stage.show();
        SafetyRun::settle();
        return m_stage.pages.last();
    }

    // `type` decides where a choice is stored; with "safety_phone" it becomes the session's safety
    // phone country. `selected` is the stored English name, whatever language the rows are shown
    // in.
    QQuickItem* openPicker(const QVariant& type, const QString& selected = {}, bool showCode = true)
    {
        return open(u"/safetySetting/select_country"_s,
                    {{u"selectCountryType"_s, type}, {u"selectedCountry"_s, selected}, {u"showCountryCode"_s, showCode}});
    }

    /// The phone country picker in an active window, `search` typed into its focused search field; null
    /// when it does not open or the field never takes the focus.
    QQuickItem* pickerSearchedByKeyboard(const QString& selected, const QString& search)
    {
        QQuickItem* page = openPicker(u"safety_phone"_s, selected);
        if (!page)
            return nullptr;
        // An exposed window is not enough here: an item gets the active focus only while its
        // window is active, so the wait for the focus below would run out.
        m_stage.window->requestActivate();
        if (!QTest::qWaitForWindowActive(m_stage.window.get(), ql::test::patienceMs()))
            return nullptr;
        // The item that takes the keyboard is "searchInput", while typeSearch() clicks
        // "countrySearch" and reads the text from it.
        QQuickItem* input = ql::test::firstNamed(page, u"searchInput"_s);
        if (!input || !QTest::qWaitFor([&] { return input->hasActiveFocus(); }, ql::test::patienceMs()))
            return nullptr;
        ql::test::typeText(m_stage.window.get(), search);
        SafetyRun::settle(4);
        return page;
    }

    // The reports open at the location for custom content, with isCountryReport set among the
    // properties. Callers register the server's answers first, so that they are in place when the
    // page asks for them.
    QQuickItem* openReports()
    {
        return open(u"/safetyCustomContent"_s,
                    {{u"title"_s, u"Travel risk"_s},
                     {u"rtfContent"_s, u"<h3>Before you travel</h3><p>Check the rating of every country on your route.</p>"_s},
                     {u"isCountryReport"_s, true}});
    }

    // isVisible() takes hidden parents into account but not the size, so an item collapsed to
    // height 0 has to be dropped separately. The result covers existing items only: a list view
    // makes rows as they are needed, so for the full content of a long list use rowNames().
    static QList<QQuickItem*> visibleNamed(QQuickItem* from, const QString& name)
    {
        QList<QQuickItem*> found;
        ql::test::collectNamed(from, name, found);
        QList<QQuickItem*> shown;
        for (QQuickItem* item : found)
            if (item->isVisible() && item->property("height").toReal() > 0)
                shown.append(item);
        return shown;
    }

    // Reads the model and not the row items, because a list view only keeps items for the rows
    // near its visible part. This way all 200 and more countries can be compared. The names are
    // the stored English ones, not those shown.
    static QStringList rowNames(QQuickItem* page)
    {
        QQuickItem* list = firstNamed(page, u"countryList"_s);
        auto* model = list->property("model").value<QAbstractItemModel*>();
        QStringList found;
        for (int row = 0; row < model->rowCount(); ++row)
            found.append(model->index(row, 0).data(ql::safety::CountryListModel::NameRole).toString());
        return found;
    }

    /// Types `text` into the search field as a member does.
    void typeSearch(QQuickItem* page, const QString& name, const QString& text)
    {
        // Each key goes to the window, so the click must give the field the focus first.
        // toLatin1() limits the text to Latin-1 characters: "44" and "staaten" can be typed this
        // way, but a Japanese name cannot, since its characters become 0.
        QQuickItem* search = firstNamed(page, name);
        QVERIFY(search);
        click(search);
        for (const QChar c : text)
            QTest::keyClick(m_stage.window.get(), c.toLatin1());
        SafetyRun::settle(4);
        QCOMPARE(search->property("text").toString(), text);
    }

    // Settling gives queued work a number of event loop rounds, but a reply from the server may
    // take longer. Callers therefore wait for the outcome with the QL_TRY macros instead of
    // checking it at once.
    void click(QQuickItem* item)
    {
        ql::test::clickCentre(item);
        SafetyRun::settle();
    }

    // Needs startRun() first; slots with a run of their own use that run's session.
    std::shared_ptr<ql::session::SessionManager> session() { return m_run->session; }

    // Without arguments both requests succeed, and a test replaces just the answer it is about. It
    // works on m_run, so startRun() has to come first.
    void serveReports(Reply ratings = Reply::json(200, kRatingsJson), Reply legend = Reply::json(200, kLegendJson))
    {
        m_run->server.on("GET", kRatingsPath, ratings);
        m_run->server.on("GET", kLegendPath, legend);
    }

    // Goes from the list item to the C++ object behind it through the "listState" property. Null
    // when the page has no such list or the property holds an object of another type.
    ql::safety::CountryReportListState* reportState(QQuickItem* page)
    {
        QQuickItem* list = firstNamed(page, u"countryReportList"_s);
        return list ? qobject_cast<ql::safety::CountryReportListState*>(list->property("listState").value<QObject*>()) : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Logging goes to m_sink from here on, which lets reportFailures count messages. The
        // launcher is registered by address and stays a member of this object.
        m_texts = ql::test::startSafetyScreens(m_sink);
        ql::ui::UrlLauncher::setInstance(&m_launcher);
    }

    // The process-wide pointer must not outlive the member it points to.
    void cleanupTestCase() { ql::ui::UrlLauncher::setInstance(nullptr); }

    // Qt Test calls this after each slot and each data row, and screenshots() calls it between its
    // pages. The stage goes first, because its pages and window still use the router and container
    // that m_run owns. After a slot that never called startRun() the stage is empty and m_run
    // null, and the same calls do nothing harmful.
    void cleanup()
    {
        m_stage.stop();
        m_run.reset();
        m_launcher.launched.clear();
    }

    /// The asset: sorted by character code (so "Åland Islands" comes last), codes in lower case, and
    /// every country with a flag in the app.
    void assetList()
    {
        const QList<CountryModel> countries = ql::loadCountries();
        QVERIFY(countries.size() > 200);
        QCOMPARE(countries.first().name, u"Afghanistan"_s);
        QCOMPARE(countries.last().name, u"Åland Islands"_s);
        // The strict comparison proves two things: the list is sorted, and no name occurs twice.
        // QString compares code units, so "Å" (U+00C5) comes after "Z" (U+005A) and "Åland
        // Islands" follows "Zimbabwe".
        for (qsizetype i = 1; i < countries.size(); ++i)
            QVERIFY2(countries[i - 1].name < countries[i].name, qPrintable(countries[i].name));
        for (const CountryModel& country : countries) {
            QCOMPARE(country.code, country.code.toLower());
            QVERIFY2(!ql::safety::countryFlagResource(country.code).isEmpty(), qPrintable(country.code));
        }
        const CountryModel standard = ql::safety::defaultSafetyPhoneCountry();
        QCOMPARE(standard, (CountryModel {u"United States"_s, u"United States"_s, u"US"_s, u"1"_s}));
    }

    /// The picker's search: a text anywhere in the name, any case, or in the telephone prefix.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("uni") << u"uni"_s
                             << QStringList {u"Réunion"_s, u"Tunisia"_s, u"United Arab Emirates"_s, u"United Kingdom"_s,
                                             u"United States"_s};
        QTest::newRow("UNI") << u"UNI"_s
                             << QStringList {u"Réunion"_s, u"Tunisia"_s, u"United Arab Emirates"_s, u"United Kingdom"_s,
                                             u"United States"_s};
        // The digits may stand anywhere in the prefix: Angola is found because its prefix 244
        // contains 44, next to the countries whose prefix starts with 44.
        QTest::newRow("44") << u"44"_s
                            << QStringList {u"Angola"_s, u"Guernsey"_s, u"Isle of Man"_s, u"Jersey"_s, u"United Kingdom"_s};
        QTest::newRow("nothing") << u"qqq"_s << QStringList {};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        SafetyRun run;
        auto load = run.container().notifier(ql::safety::loadCountryProvider);
        // The list loads asynchronously, and the value() calls below need a loaded value.
        QL_TRY_VERIFY(run.container().read(ql::safety::loadCountryProvider).hasValue());
        QCOMPARE(run.container().read(ql::safety::loadCountryProvider).value().size(), ql::loadCountries().size());
        load->searchCountry(text);
        QCOMPARE(names(run.container().read(ql::safety::loadCountryProvider).value()), expected);
        // The empty text must bring back the whole list. This shows that a search filters the
        // loaded countries and not the previous result, which after "qqq" would leave nothing to
        // find.
        load->searchCountry(QString());
        QCOMPARE(run.container().read(ql::safety::loadCountryProvider).value().size(), ql::loadCountries().size());
    }

    /// The name shown to the member: ICU's name of the territory in the member's language; the stored
    /// English name in English, without a language, and where ICU names no such territory.
    void displayNames_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German") << u"de"_s << u"United States"_s << u"us"_s << u"Vereinigte Staaten"_s;
        QTest::newRow("Japanese") << u"ja"_s << u"United States"_s << u"us"_s << u"アメリカ合衆国"_s;
        QTest::newRow("Arabic") << u"ar"_s << u"Germany"_s << u"de"_s << u"ألمانيا"_s;
        QTest::newRow("a region tag") << u"pt-BR"_s << u"Germany"_s << u"de"_s << u"Alemanha"_s;
        // ICU's own English name for this territory is "South Korea", so the expected text shows
        // that the stored name is used for English without asking ICU.
        QTest::newRow("English") << u"en"_s << u"Korea, Republic of"_s << u"kr"_s << u"Korea, Republic of"_s;
        QTest::newRow("British English") << u"en-GB"_s << u"United States"_s << u"us"_s << u"United States"_s;
        QTest::newRow("no language") << QString() << u"Germany"_s << u"de"_s << u"Germany"_s;
        QTest::newRow("a code ICU does not name") << u"de"_s << u"Nowhere"_s << u"qq"_s << u"Nowhere"_s;
        QTest::newRow("no code") << u"de"_s << u"Nowhere"_s << QString() << u"Nowhere"_s;
    }
    void displayNames()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        const CountryModel country {name, name, code, u"1"_s};
        QCOMPARE(ql::safety::countryDisplayName(country, locale), expected);
    }

    /// The search finds a country by its shown name as well as by its stored one.
    void searchMatchesBothNames_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The match is made on "Vereinigte Arabische Emirate", "Vereinigtes Königreich" and
        // "Vereinigte Staaten", but the provider still returns the countries with their stored
        // names and in the order of the English list. Sorting for the member's language is checked
        // on the page's model instead.
        QTest::newRow("German name") << u"de"_s << u"vereinigte"_s
                                     << QStringList {u"United Arab Emirates"_s, u"United Kingdom"_s, u"United States"_s};
        QTest::newRow("English name in German") << u"de"_s << u"germany"_s << QStringList {u"Germany"_s};
        QTest::newRow("Japanese name") << u"ja"_s << u"ドイツ"_s << QStringList {u"Germany"_s};
        // Germany's native name "Deutschland" contains this text, so the empty result also shows
        // that native names take no part in the search, although selectCountry() accepts them.
        QTest::newRow("English: the stored names only") << u"en"_s << u"deutsch"_s << QStringList {};
    }
    void searchMatchesBothNames()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        SafetyRun run;
        auto load = run.container().notifier(ql::safety::loadCountryProvider);
        QL_TRY_VERIFY(run.container().read(ql::safety::loadCountryProvider).hasValue());
        load->searchCountry(text, locale);
        QCOMPARE(names(run.container().read(ql::safety::loadCountryProvider).value()), expected);
    }

    /// In German the picker shows German names in German order, each letter's group once ("Ägypten"
    /// under "A"), and a choice stores the country as in English.
    void pickerInTheMembersLanguage()
    {
        // Switched before the page is made, so that its rows are built in German. The guard
        // switches back on every way out, including a failed check that returns early; the
        // localization is shared, and later slots would otherwise run in German.
        m_texts->localization.switchLocale(u"de"_s);
        const auto english = qScopeGuard([this] { m_texts->localization.switchLocale(QString()); });
        startRun();
        QQuickItem* page = openPicker(u"safety_phone"_s);
        QVERIFY(page);
        QQuickItem* list = firstNamed(page, u"countryList"_s);
        auto* model = list->property("model").value<QAbstractItemModel*>();
        QStringList shown;
        QStringList sections;
        for (int row = 0; row < model->rowCount(); ++row) {
            shown << model->index(row, 0).data(ql::safety::CountryListModel::DisplayNameRole).toString();
            const QString section = model->index(row, 0).data(ql::safety::CountryListModel::SectionRole).toString();
            // Only a change of section adds an entry, just as a list shows a header only where the
            // section changes. If the names under "A" were split by another group, "A" would be
            // listed twice and the count below would be 2.
            if (sections.isEmpty() || sections.last() != section)
                sections << section;
        }
        QVERIFY(shown.indexOf(u"Ägypten"_s) >= 0);
        QVERIFY(shown.indexOf(u"Ägypten"_s) < shown.indexOf(u"Albanien"_s));
        QCOMPARE(sections.count(u"A"_s), 1);
        QVERIFY(!sections.contains(u"Ä"_s));
        QVERIFY(sections.indexOf(u"U"_s) < sections.indexOf(u"V"_s));

        typeSearch(page, u"countrySearch"_s, u"staaten"_s);
        QQuickItem* unitedStates = nullptr;
        QL_TRY_VERIFY(!visibleNamed(page, u"countryRow"_s).isEmpty());
        // The row is looked up by its stored English name, which does not change with the
        // language; the shown German name is checked separately.
        for (QQuickItem* row : visibleNamed(page, u"countryRow"_s))
            if (row->property("name").toString() == u"United States"_s)
                unitedStates = row;
        QVERIFY(unitedStates);
        QCOMPARE(ql::test::visibleTexts(unitedStates).first(), u"Vereinigte Staaten"_s);
        click(unitedStates);
        QL_TRY_VERIFY(session()->getSafetyPhoneCountry().has_value());
        // The lower-case "us" is the code from the asset. The built-in default has "US", so this
        // comparison also tells a real choice from the default.
        QCOMPARE(*session()->getSafetyPhoneCountry(), (CountryModel {u"United States"_s, u"United States"_s, u"us"_s, u"1"_s}));
    }

    /// From the keyboard: Tab goes from the search to the list, a ring marks the current row (the
    /// chosen country's at first), Up and Down move it, Space, Return and Enter choose.
    void pickerByKeyboard_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("keys");
        // `into` is the key that takes the focus from the search field to the list, and `keys` are
        // pressed once the list has it. The last of them has to choose a row, because the test
        // then waits for the page to close.
        QTest::addColumn<int>("into");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Return on the first row")
            << QString() << QString() << QList<int> {Qt::Key_Return} << int(Qt::Key_Tab) << u"Afghanistan"_s;
        // The list starts Afghanistan, Albania, Algeria, since "Åland Islands" sorts last. Two
        // steps down from the first row therefore end on Algeria.
        QTest::newRow("Down twice, Space") << QString() << QString() << QList<int> {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}
                                           << int(Qt::Key_Tab) << u"Algeria"_s;
        QTest::newRow("from the chosen country, Down, Enter")
            << u"United Kingdom"_s << QString() << QList<int> {Qt::Key_Down, Qt::Key_Enter} << int(Qt::Key_Tab)
            << u"United States"_s;
        QTest::newRow("the last row, Up") << u"Åland Islands"_s << QString() << QList<int> {Qt::Key_Up, Qt::Key_Return}
                                          << int(Qt::Key_Tab) << u"Zimbabwe"_s;
        // The search leaves Angola, Guernsey, Isle of Man, Jersey and United Kingdom. The first
        // Down only enters the list, with Angola current; the second, from `keys`, moves to
        // Guernsey.
        QTest::newRow("after a search, Down from the search")
            << QString() << u"44"_s << QList<int> {Qt::Key_Down, Qt::Key_Return} << int(Qt::Key_Down) << u"Guernsey"_s;
    }
    void pickerByKeyboard()
    {
        QFETCH(QString, selected);
        QFETCH(QString, search);
        QFETCH(QList<int>, keys);
        QFETCH(int, into);
        QFETCH(QString, chosen);
        startRun();
        QQuickItem* page = pickerSearchedByKeyboard(selected, search);
        QVERIFY(page);
        QQuickItem* input = firstNamed(page, u"searchInput"_s);
        QQuickItem* list = firstNamed(page, u"countryList"_s);
        // Tab: from the search to the list (its current row), the back button and round again.
        QCOMPARE(ql::test::tabChain(m_stage.window.get(), page),
                 (QStringList {u"countryRow"_s, u"appBarBack"_s, u"searchInput"_s}));
        // Walking the tab chain moves the focus about, so it is put back where the key under test
        // has to start.
        input->forceActiveFocus();
        QTest::keyClick(m_stage.window.get(), Qt::Key(into));
        QVERIFY(list->hasActiveFocus());
        for (int key : std::as_const(keys)) {
            QQuickItem* current = list->property("currentItem").value<QQuickItem*>();
            QVERIFY(current);
            QVERIFY(firstNamed(current, u"countryRowRing"_s)->isVisible());
            // Only the starting row can be compared with the chosen country, since later keys have
            // moved on. The test is by key value, so a data row that repeats its first key must
            // leave `selected` empty, as "Down twice, Space" does.
            if (key == keys.first() && !selected.isEmpty())
                QCOMPARE(current->property("name").toString(), selected);
            // The current row is in view, below the group's header.
            const QPointF top = current->mapToItem(list, QPointF(0, 0));
            // Half a unit is allowed for rounding. A list at its very start passes whatever the
            // row's position, because there is nothing scrolled away above it.
            QVERIFY2(top.y() >= 40 - 0.5 || list->property("contentY").toReal() <= 0.5, qPrintable(QString::number(top.y())));
            QVERIFY(top.y() + current->height() <= list->height() + 0.5);
            QTest::keyClick(m_stage.window.get(), Qt::Key(key));
            SafetyRun::settle();
        }
        // Choosing a row pops the page, and the handler from follow() deletes it. The page, input
        // and list pointers must not be used from here on.
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
        QL_TRY_VERIFY(session()->getSafetyPhoneCountry().has_value());
        QCOMPARE(session()->getSafetyPhoneCountry()->name, chosen);
    }

    /// Typing a search and pressing Down at once (the list never had the focus): the ring starts on the first
    /// row found. Each letter rebuilds the rows; the program ended here when the rows' first focus read a row
    /// the rebuild had removed.
    void downStraightAfterASearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("one row left") << u"united k"_s << u"United Kingdom"_s;
        QTest::newRow("several rows left") << u"united"_s << u"United Arab Emirates"_s;
        // "Afghanistan" contains "sta" too and comes earlier in the list. The United States is the
        // expected row only because the test passes it as the chosen country for this text, so the
        // current row has to follow the choice and not simply be the first one found.
        QTest::newRow("the chosen country among them") << u"sta"_s << u"United States"_s;
    }
    void downStraightAfterASearch()
    {
        QFETCH(QString, search);
        QFETCH(QString, chosen);
        startRun();
        QQuickItem* page = pickerSearchedByKeyboard(search == u"sta"_s ? u"United States"_s : QString(), search);
        QVERIFY(page);
        QQuickItem* list = firstNamed(page, u"countryList"_s);
        // A single press must move the focus into the list and leave the ring on the starting row;
        // it must not go on to the second row.
        QTest::keyClick(m_stage.window.get(), Qt::Key_Down);
        SafetyRun::settle();
        QVERIFY(list->hasActiveFocus());
        QQuickItem* current = list->property("currentItem").value<QQuickItem*>();
        QVERIFY(current);
        QCOMPARE(current->property("name").toString(), chosen);
        QVERIFY(firstNamed(current, u"countryRowRing"_s)->isVisible());
        QTest::keyClick(m_stage.window.get(), Qt::Key_Return);
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
        QL_TRY_VERIFY(session()->getSafetyPhoneCountry().has_value());
        QCOMPARE(session()->getSafetyPhoneCountry()->name, chosen);
    }

    /// Nothing stored: the safety phone country is the United States, the emergency country none.
    void defaultsWithNothingStored()
    {
        SafetyRun run;
        auto phone = run.container().notifier(ql::safety::selectSafetyPhoneCountryProvider);
        QCOMPARE(phone->country()->name, u"United States"_s);
        QCOMPARE(phone->country()->phone, u"1"_s);
        auto emergency = run.container().notifier(ql::safety::selectEmergencyCountryProvider);
        // Having a value without a country is a proper state: the provider has finished loading
        // and nothing is chosen. It differs from both loading and failure.
        QVERIFY(emergency->state().hasValue());
        QVERIFY(!emergency->country());
    }

    /// By native name or name; stored in the session under the provider's type.
    void selectByName_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("emergency, native name") << false << u"Deutschland"_s << u"de"_s;
        QTest::newRow("emergency, name") << false << u"Japan"_s << u"jp"_s;
        QTest::newRow("phone, name") << true << u"United Kingdom"_s << u"gb"_s;
    }
    void selectByName()
    {
        QFETCH(bool, phone);
        QFETCH(QString, name);
        QFETCH(QString, code);
        SafetyRun run;
        const auto& provider = phone ? ql::safety::selectSafetyPhoneCountryProvider : ql::safety::selectEmergencyCountryProvider;
        // The subscription lasts until the end of the test, so the provider has a listener while
        // the choice is being stored and when the result is read.
        ql::Subscription keep = run.container().listen(provider, [](const auto&, const auto&) {});
        ql::test::run(run.container().notifier(provider)->selectCountry(name));
        // The code is compared and not the name, because the first data row finds Germany by
        // "Deutschland", which is not the name it is stored under.
        QCOMPARE(run.container().notifier(provider)->country()->code, code);
        const auto stored = phone ? run.session->getSafetyPhoneCountry() : run.session->getEmergencyCountry();
        QVERIFY(stored);
        QCOMPARE(stored->code, code);
        // The other country is untouched.
        if (phone)
            QVERIFY(!run.session->getEmergencyCountry());
        else
            QVERIFY(!run.session->getSafetyPhoneCountry());
    }

    /// An unknown name: the failure state, the failure passed on, the stored country unchanged.
    void selectUnknownName()
    {
        SafetyRun run;
        // France is stored beforehand so that an unchanged country can be told from one that was
        // cleared or overwritten by the failed choice.
        ql::test::run(run.session->setEmergencyCountry(CountryModel {u"France"_s, u"France"_s, u"fr"_s, u"33"_s}));
        ql::Subscription keep =
            run.container().listen(ql::safety::selectEmergencyCountryProvider, [](const auto&, const auto&) {});
        auto emergency = run.container().notifier(ql::safety::selectEmergencyCountryProvider);
        // runToEnd() hands the failure back as part of the outcome, so the test can check both
        // that the caller receives it and that the provider moves to its error state.
        auto outcome = ql::test::runToEnd(emergency->selectCountry(u"Atlantis"_s));
        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
        QVERIFY(emergency->state().hasError());
        QCOMPARE(run.session->getEmergencyCountry()->code, u"fr"_s);
    }

    /// The picker page: prefixes, the highlighted row, a sticky bold header, the search, and a tap that
    /// stores the country and closes the page.
    void pickerPage()
    {
        startRun();
        QQuickItem* page = openPicker(u"safety_phone"_s, u"Afghanistan"_s);
        QVERIFY(page);
        QCOMPARE(page->objectName(), u"SafetySettingSelectCountryPage"_s);
        QVERIFY(ql::test::visibleTexts(page).contains(u"Country / Region"_s));
        // U+2066 and U+2069 are the marks that isolate left-to-right text. They keep the plus sign
        // in front of the digits when the page runs from right to left, and they are part of the
        // shown text, so a comparison without them would not match.
        QVERIFY(ql::test::visibleTexts(page).contains(u"\u2066+93\u2069"_s));
        QList<QQuickItem*> rows = visibleNamed(page, u"countryRow"_s);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first()->property("name").toString(), u"Afghanistan"_s);
        QVERIFY(rows.first()->property("selected").toBool());
        QVERIFY(!rows.at(1)->property("selected").toBool());
        // The list scrolled into the "B" group: its header sits at the top, bold, size 20.
        QQuickItem* list = firstNamed(page, u"countryList"_s);
        // Mode 0 is ListView.Beginning, which puts row 20 at the top of the view. The checks below
        // need that row to lie inside the "B" group, so a change to the country list may call for
        // another index.
        QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 20), Q_ARG(int, 0)));
        SafetyRun::settle(4);
        bool stickyFound = false;
        // Several headers can be on the page at once, and only the one at the top edge of the list
        // is the sticky one. stickyFound makes the test fail when there is none there, where the
        // loop alone would pass without checking anything.
        for (QQuickItem* header : visibleNamed(page, u"countrySectionHeader"_s)) {
            const QPointF top = header->mapToItem(list, QPointF(0, 0));
            if (qAbs(top.y()) < 0.5) {
                stickyFound = true;
                QCOMPARE(header->property("section").toString(), u"B"_s);
                const QStringList texts = ql::test::visibleTexts(header);
                QCOMPARE(texts, QStringList {u"B"_s});
            }
        }
        QVERIFY(stickyFound);
        typeSearch(page, u"countrySearch"_s, u"44"_s);
        QCOMPARE(rowNames(page), (QStringList {u"Angola"_s, u"Guernsey"_s, u"Isle of Man"_s, u"Jersey"_s, u"United Kingdom"_s}));
        // The model already holds the five rows, but the row items follow later, so the click on
        // Jersey has to wait for them.
        QL_TRY_COMPARE(visibleNamed(page, u"countryRow"_s).size(), 5);
        QQuickItem* jersey = nullptr;
        for (QQuickItem* row : visibleNamed(page, u"countryRow"_s))
            if (row->property("name").toString() == u"Jersey"_s)
                jersey = row;
        click(jersey);
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
        QL_TRY_VERIFY(session()->getSafetyPhoneCountry().has_value());
        QCOMPARE(session()->getSafetyPhoneCountry()->code, u"je"_s);
        QVERIFY(m_run->uncaught.isEmpty());

        // Opened again: the last search's result, with an empty search field; no prefixes when not asked.
        page = openPicker(u"emergency_location"_s, QString(), false);
        QVERIFY(page);
        QCOMPARE(firstNamed(page, u"countrySearch"_s)->property("text").toString(), QString());
        // The "44" result is still there because it lives in the run's container, which outlasts
        // the page. The typed text belonged to the deleted page, and so the new field is empty.
        QCOMPARE(rowNames(page).size(), 5);
        QVERIFY(!ql::test::visibleTexts(page).contains(u"\u2066+44\u2069"_s));
    }

    /// The picker opens with its search field taking the keyboard: typing filters at once, no click first.
    void pickerSearchHasFocus()
    {
        startRun();
        QQuickItem* page = openPicker(u"safety_phone"_s);
        QVERIFY(page);
        m_stage.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_stage.window.get(), ql::test::patienceMs()));
        QQuickItem* input = firstNamed(page, u"searchInput"_s);
        QL_TRY_VERIFY(input->hasActiveFocus());
        // The keys are sent to the window, not to an item. They reach the search field only if it
        // really has the focus, and that is what this slot is about.
        for (const QChar c : u"jers"_s)
            QTest::keyClick(m_stage.window.get(), c.toLatin1());
        SafetyRun::settle(4);
        QCOMPARE(firstNamed(page, u"countrySearch"_s)->property("text").toString(), u"jers"_s);
        QCOMPARE(rowNames(page), QStringList {u"Jersey"_s});
    }

    /// Rating words fit their badge: a short rating keeps the 25 × 25 circle, a word widens it.
    void ratingWordsFit()
    {
        startRun();
        serveReports(Reply::json(200, kWordRatingsJson), Reply::json(200, kWordLegendJson));
        QQuickItem* page = openReports();
        QVERIFY(page);
        QL_TRY_COMPARE(visibleNamed(page, u"countryReportRating"_s).size(), 3);
        for (QQuickItem* badge : visibleNamed(page, u"countryReportRating"_s)) {
            QQuickItem* text = firstNamed(badge, u"countryReportRatingText"_s);
            const QString rating = text->property("text").toString();
            QCOMPARE(badge->height(), 25.0);
            // The text's rectangle is brought into the badge's coordinates and needs 6 units free
            // on either side. In the 25 wide circle it must lie between 6 and 19, so it can be at
            // most 13 wide; a longer word only fits if the badge grows.
            const QRectF inside = text->mapRectToItem(badge, QRectF(0, 0, text->width(), text->height()));
            QVERIFY2(inside.left() >= 6 && inside.right() <= badge->width() - 6, qPrintable(rating));
            if (rating.size() == 1)
                QCOMPARE(badge->width(), 25.0);
        }
    }

    /// A row whose name no country has (a list out of step with the choice): nothing stored, the page
    /// closes anyway and the failure ends with the handler of uncaught failures. Without a type the page
    /// only closes.
    void pickerUnknownAndUntyped()
    {
        startRun();
        QQuickItem* page = openPicker(u"emergency_location"_s);
        QVERIFY(page);
        // The name is given straight to the page's state object, because no row on the page
        // carries it and a click could not produce this case.
        auto* state = qobject_cast<ql::safety::SelectCountryPageState*>(page->property("pageState").value<QObject*>());
        QVERIFY(state);
        state->choose(u"Atlantis"_s);
        SafetyRun::settle();
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
        QVERIFY(!session()->getEmergencyCountry());
        // The page has closed by now, so the failure has no caller left to show it. It must arrive
        // exactly once at the handler that SafetyRun installs.
        QCOMPARE(m_run->uncaught.size(), 1);
        QVERIFY(m_run->uncaught.first().contains(u"Atlantis"_s));

        // Without properties the page has no country type, so a tap has no place to store the
        // choice; both countries are checked to be still unset.
        page = open(u"/safetySetting/select_country"_s, {});
        QVERIFY(page);
        click(visibleNamed(page, u"countryRow"_s).first());
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
        QVERIFY(!session()->getEmergencyCountry());
        QVERIFY(!session()->getSafetyPhoneCountry());
    }

    /// Both report requests carry the source system and no query; rows in the server's order with the
    /// first legend entry's dark colours; a rating the legend lacks keeps its row in black.
    void reportRows()
    {
        SafetyRun run;
        serveReportsOn(run);
        ql::Subscription keep = run.container().listen(ql::safety::loadAllReportCountryProvider, [](const auto&, const auto&) {});
        QL_TRY_VERIFY(run.container().read(ql::safety::loadAllReportCountryProvider).hasValue());
        const QList<CountryReportEntity> rows = run.container().read(ql::safety::loadAllReportCountryProvider).value();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (CountryReportEntity {u"FR"_s, u"France"_s, u"2"_s, u"#00FF00"_s, u"#102030"_s}));
        // The legend gives this row its colour as "ff0000", without a hash; how such a text is
        // turned into a colour is checked in reportColours.
        QCOMPARE(rows[1].countryName, u"Afghanistan"_s);
        // This row and the next both end without colours, for different reasons: rating "1" has a
        // legend entry that lacks the dark colours, while rating "9" has no entry at all.
        QCOMPARE(rows[2], (CountryReportEntity {u"DE"_s, u"Germany"_s, u"1"_s, std::nullopt, std::nullopt}));
        QCOMPARE(rows[3], (CountryReportEntity {u"ZZ"_s, u"Nowhere"_s, u"9"_s, std::nullopt, std::nullopt}));
        for (const QByteArray& path : {kRatingsPath, kLegendPath}) {
            const auto requests = run.requestsTo("GET", QString::fromLatin1(path));
            // One load sends each request exactly once; a second fetch by the provider would show
            // up here.
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests[0].header("X-QL-Source-System-Id"), "Kestrava"_ba);
            QVERIFY(!requests[0].hasQuery);
        }
        QCOMPARE(ql::safety::countryReportColor(rows[0].color), QColor(0, 255, 0, 255));
        QCOMPARE(ql::safety::countryReportColor(rows[2].color), QColor(0, 0, 0, 255));
    }

    void reportColours_data()
    {
        // A QVariant lets a data row say that there is no colour at all: an invalid one becomes
        // std::nullopt in the test, which is not the same as an empty text.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("green") << QVariant(u"#00FF00"_s) << QColor(0, 255, 0, 255);
        QTest::newRow("lower case") << QVariant(u"#1a2b3c"_s) << QColor(0x1a, 0x2b, 0x3c, 255);
        QTest::newRow("missing") << QVariant() << QColor(0, 0, 0, 255);
        QTest::newRow("no hash") << QVariant(u"ff0000"_s) << QColor(0, 0, 0, 255);
        // QColor itself would read this as half-transparent red, with 80 (128 of 255) as the alpha
        // value. The expected result is opaque black, so text with alpha digits must be turned
        // down before Qt parses it.
        QTest::newRow("alpha given") << QVariant(u"#80FF0000"_s) << QColor(0, 0, 0, 255);
        QTest::newRow("not hex") << QVariant(u"#GG0000"_s) << QColor(0, 0, 0, 255);
    }
    void reportColours()
    {
        QFETCH(QVariant, text);
        QFETCH(QColor, expected);
        const auto colour = text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
        QCOMPARE(ql::safety::countryReportColor(colour), expected);
    }

    /// Names that start with the text, codes that contain it, any case; the empty text keeps all.
    void reportSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QString() << QStringList {u"France"_s, u"Afghanistan"_s, u"Germany"_s, u"Nowhere"_s};
        QTest::newRow("name start") << u"ger"_s << QStringList {u"Germany"_s};
        // The text is inside "France" but not at its start, and no code contains it. The country
        // picker's search differs here, as it matches anywhere in a name.
        QTest::newRow("not inside a name") << u"rance"_s << QStringList {};
        // France is found by its name and its code FR, Afghanistan only by its code AF. Both stay
        // in the server's order.
        QTest::newRow("code inside") << u"F"_s << QStringList {u"France"_s, u"Afghanistan"_s};
        QTest::newRow("code, any case") << u"z"_s << QStringList {u"Nowhere"_s};
    }
    void reportSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        SafetyRun run;
        serveReportsOn(run);
        ql::Subscription keep = run.container().listen(ql::safety::loadAllReportCountryProvider, [](const auto&, const auto&) {});
        QL_TRY_VERIFY(run.container().read(ql::safety::loadAllReportCountryProvider).hasValue());
        run.container().notifier(ql::safety::loadAllReportCountryProvider)->searchReportCountry(text);
        QStringList found;
        const auto state = run.container().read(ql::safety::loadAllReportCountryProvider);
        for (const CountryReportEntity& row : state.value())
            found.append(row.countryName.value_or(QString()));
        QCOMPARE(found, expected);
    }

    /// Failed or empty answers: a 500 of either request ends in the failure state (logged); no "data"
    /// gives no rows.
    void reportFailures_data()
    {
        QTest::addColumn<int>("ratingsStatus");
        QTest::addColumn<QByteArray>("ratings");
        QTest::addColumn<int>("legendStatus");
        QTest::addColumn<bool>("failed");
        QTest::newRow("ratings 500") << 500 << "{}"_ba << 200 << true;
        QTest::newRow("legend 500") << 200 << kRatingsJson << 500 << true;
        // A successful answer without "data" counts as an empty list and not as a failure, so
        // nothing is logged for it either.
        QTest::newRow("no data") << 200 << R"({"status":200,"code":0,"message":"OK"})"_ba << 200 << false;
    }
    void reportFailures()
    {
        QFETCH(int, ratingsStatus);
        QFETCH(QByteArray, ratings);
        QFETCH(int, legendStatus);
        QFETCH(bool, failed);
        // The sink is shared by the whole class. A message left from an earlier data row would
        // make the count below wrong for a row that expects none.
        m_sink->clear();
        SafetyRun run;
        run.server.on("GET", kRatingsPath, Reply::json(ratingsStatus, ratings));
        run.server.on("GET", kLegendPath, Reply::json(legendStatus, kLegendJson));
        ql::Subscription keep = run.container().listen(ql::safety::loadAllReportCountryProvider, [](const auto&, const auto&) {});
        // Waits for the end of loading and not for a value, because the rows with a 500 never get
        // one.
        QL_TRY_VERIFY(!run.container().read(ql::safety::loadAllReportCountryProvider).isLoading());
        const auto state = run.container().read(ql::safety::loadAllReportCountryProvider);
        QCOMPARE(state.hasError(), failed);
        if (!failed)
            QVERIFY(state.value().isEmpty());
        // Checked in both directions: a failure must leave at least one message, and a success
        // must leave none.
        QCOMPARE(m_sink->count(u"The country reports could not be loaded"_s) > 0, failed);
        QVERIFY(run.uncaught.isEmpty());
    }

    /// The preview code travels as one percent-encoded path segment; the provider passes a failure on.
    void previewRequest()
    {
        SafetyRun run;
        serveReportsOn(run);
        // Matched by prefix, because the preview code forms the end of the path and this test uses
        // one with special characters.
        run.server.on("GET", "/api/v2/travel-reports/countries/",
                      Reply::json(200, previewJson("\"https://reports.example.org/x\"")),
                      ql::test::FakeApiServer::PathMatch::Prefix);
        auto reports = run.container().notifier(ql::safety::loadAllReportCountryProvider);
        QCOMPARE(ql::test::run(reports->getCountryReportPreviewUrl(u"../x"_s)),
                 std::optional<QString>(u"https://reports.example.org/x"_s));
        QList<ql::test::RecordedRequest> previews;
        for (const auto& request : run.server.requests())
            if (request.rawPath.startsWith("/api/v2/travel-reports/countries/"))
                previews.append(request);
        QCOMPARE(previews.size(), 1);
        // The slash is sent as %2F, so "../x" stays a single segment below countries/. Sent as it
        // is, the path would resolve to /api/v2/travel-reports/x. The raw path is compared because
        // it shows the encoding.
        QCOMPARE(previews[0].rawPath, "/api/v2/travel-reports/countries/..%2Fx"_ba);
        QCOMPARE(previews[0].header("X-QL-Source-System-Id"), "Kestrava"_ba);
        // The code becomes part of a resource path, so these three give no path at all: two
        // contain slashes, and "dé" has the right length but a letter outside a to z. A proper
        // code is lowered first, so "DE" leads to de.png.
        QVERIFY(ql::safety::countryFlagResource(u"../x"_s).isEmpty());
        QVERIFY(ql::safety::countryFlagResource(u"/etc/passwd"_s).isEmpty());
        QVERIFY(ql::safety::countryFlagResource(u"dé"_s).isEmpty());
        QCOMPARE(ql::safety::countryFlagResource(u"DE"_s), u":/assets/images/country_flag/de.png"_s);

        // This exact path is registered in addition to the prefix above, and the failure checked
        // below depends on it being the one that answers for "FR".
        run.server.on("GET", "/api/v2/travel-reports/countries/FR", Reply::json(500, "{}"));
        auto outcome = ql::test::runToEnd(reports->getCountryReportPreviewUrl(u"FR"_s));
        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
    }

    /// The report page: rows with flags and ratings; a tap hands the https address to the desktop
    /// launcher; a "file:" address, an empty one or a failed request opens nothing; busy ends each time.
    void reportPageTaps_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("preview");
        QTest::addColumn<QString>("launched");
        QTest::newRow("https") << 200 << previewJson("\"https://reports.example.org/fr\"") << u"https://reports.example.org/fr"_s;
        QTest::newRow("file") << 200 << previewJson("\"file:///etc/passwd\"") << QString();
        QTest::newRow("empty") << 200 << previewJson("\"\"") << QString();
        QTest::newRow("no data") << 200 << previewJson("null") << QString();
        QTest::newRow("500") << 500 << "{}"_ba << QString();
    }
    void reportPageTaps()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, preview);
        QFETCH(QString, launched);
        startRun();
        serveReports();
        // France is the first row the server sends, so the click on the first row below asks for
        // this address.
        m_run->server.on("GET", "/api/v2/travel-reports/countries/FR", Reply::json(status, preview));
        QQuickItem* page = openReports();
        QVERIFY(page);
        QCOMPARE(page->objectName(), u"CountryReportPage"_s);
        auto* state = reportState(page);
        QVERIFY(state);
        QL_TRY_COMPARE(visibleNamed(page, u"countryReportRow"_s).size(), 4);
        QVERIFY(!firstNamed(page, u"countryReportProgress"_s)->isVisible());
        const QStringList texts = ql::test::visibleTexts(page);
        QVERIFY(texts.contains(u"Travel risk"_s));
        QVERIFY(texts.contains(u"France"_s));
        QVERIFY(texts.contains(u"Risk Rating"_s));
        const QList<QQuickItem*> flags = visibleNamed(page, u"countryReportFlag"_s);
        QCOMPARE(flags.first()->property("source").toUrl(), QUrl(u"qrc:/assets/images/country_flag/fr.png"_s));
        // The last row has the code "ZZ", for which there is no flag. Its image gets an empty
        // address and not the path of a file that does not exist.
        QCOMPARE(flags.last()->property("source").toUrl(), QUrl());
        QCOMPARE(visibleNamed(page, u"countryReportRating"_s).first()->property("color").value<QColor>(), QColor(0, 255, 0));
        QSignalSpy busy(state, &ql::safety::CountryReportListState::busyChanged);
        click(visibleNamed(page, u"countryReportRow"_s).first());
        // Busy changes twice, on at the tap and off at the end, whether the request succeeds or
        // fails. Waiting for the second change also makes sure that the request is over before the
        // launcher is checked; otherwise an empty list could just mean too early.
        QL_TRY_COMPARE(busy.size(), 2);
        QVERIFY(!state->busy());
        if (launched.isEmpty())
            QVERIFY(m_launcher.launched.isEmpty());
        else
            QCOMPARE(m_launcher.launched, QList<QUrl> {QUrl(launched)});
        QVERIFY(m_run->uncaught.isEmpty());
    }

    /// A failed ratings request: the empty area, no spinner left.
    void reportPageFailure()
    {
        startRun();
        serveReports(Reply::json(500, "{}"));
        QQuickItem* page = openReports();
        QVERIFY(page);
        // The page has to reach its failure state first. Before that, the missing rows would prove
        // nothing, as they are missing during loading too.
        QL_TRY_VERIFY(reportState(page)->failed());
        QVERIFY(!firstNamed(page, u"countryReportProgress"_s)->isVisible());
        QVERIFY(!firstNamed(page, u"countryReportRows"_s)->isVisible());
        QVERIFY(visibleNamed(page, u"countryReportRow"_s).isEmpty());
    }

    /// From 600 wide a row with the 400-wide list at the right; below, a column with the content capped
    /// at the height less 400.
    void reportPageLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1280") << QSize(1280, 800) << true;
        QTest::newRow("600") << QSize(600, 800) << true;
        // Together with the row above this pins the limit: 600 is the first width with the two
        // parts side by side, and 599 the last one with a column.
        QTest::newRow("599") << QSize(599, 800) << false;
        QTest::newRow("500") << QSize(500, 800) << false;
        // The body is lower than 400 here, so the height less 400 is negative and the cap becomes
        // 0. The content gets no height, and the list starts at the top and fills the body.
        QTest::newRow("500, low") << QSize(500, 300) << false;
    }
    void reportPageLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        startRun(size);
        serveReports();
        QQuickItem* page = openReports();
        QVERIFY(page);
        QQuickItem* panel = firstNamed(page, u"countryReportPanel"_s);
        QQuickItem* content = firstNamed(page, u"countryReportContent"_s);
        // Read from the panel's parent and not from the window size, so the checks hold whatever
        // the page places above its body.
        const qreal bodyHeight = panel->parentItem()->height();
        if (wide) {
            QCOMPARE(panel->width(), 400.0);
            // At a width of 1280 the list starts at 880; at 600 it starts at 200, which leaves the
            // content 200 units.
            QCOMPARE(panel->x(), size.width() - 400.0);
            QCOMPARE(panel->height(), bodyHeight);
        } else {
            QCOMPARE(panel->width(), qreal(size.width()));
            QVERIFY(content->parentItem()->height() <= qMax(0.0, bodyHeight - 400));
            // With the next check this shows that the column fills the body exactly: the list
            // begins where the content ends and reaches the bottom, without a gap or an overlap.
            QCOMPARE(panel->y(), content->parentItem()->height());
            QCOMPARE(panel->y() + panel->height(), bodyHeight);
        }
    }

    void screenshots_data() { ql::test::addThemeRows(); }
    void screenshots()
    {
        QFETCH(bool, dark);
        const QString folder = ql::test::screenshotFolder("QL_COUNTRY_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("Set QL_COUNTRY_SCREENSHOTS to a folder and run under a display");
        m_texts->colorScheme.setDark(dark);
        startRun(QSize(480, 720));
        QQuickItem* page = openPicker(u"safety_phone"_s, u"Bahrain"_s);
        QVERIFY(page);
        QQuickItem* list = firstNamed(page, u"countryList"_s);
        list->setProperty("contentY", 1000);
        // The scrolled list and its images need some frames before the window's picture is taken.
        QTest::qWait(400);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"country-picker"_s, dark));
        // Called by hand because startRun() replaces m_run. The old pages and window have to be
        // gone before the router and container they use are destroyed.
        cleanup();
        for (const QSize size : {QSize(1280, 800), QSize(500, 800)}) {
            startRun(size);
            serveReports();
            QVERIFY(openReports());
            QTest::qWait(600);
            const QString name = u"country-reports-"_s + QString::number(size.width());
            QVERIFY(ql::test::saveShot(*m_stage.window, folder, name, dark));
            cleanup();
        }
        // The colour scheme outlives this slot, so the light theme that startSafetyScreens() set
        // up is put back.
        m_texts->colorScheme.setDark(false);
    }

private:
    // The counterpart of serveReports() for a run on the test's own stack, where m_run is null. It
    // gives only the successful answers; reportFailures registers its own.
    void serveReportsOn(SafetyRun& run)
    {
        run.server.on("GET", kRatingsPath, Reply::json(200, kRatingsJson));
        run.server.on("GET", kLegendPath, Reply::json(200, kLegendJson));
    }
};

#include "tst_country.moc"

} // namespace QL_FILE_SCOPE

// The macro creates the GUI application before the slots run, which the windows and the QML engine
// need.
QTEST_MAIN(QL_FILE_SCOPE::TestCountry)
