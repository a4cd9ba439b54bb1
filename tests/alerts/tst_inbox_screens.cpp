// The inbox page, its cards and the alert and incident pages in a real QML engine against the fake
// member API: the layout by page width, the loading overlay and the empty text, marking read, the
// rich-text page and menu, the incident page. Run as "screenshots" under a display it also writes
// the inbox and a rich alert at 1200, 900, 649 and 440 wide in both themes to the build tree.

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "core/audio/audio_player.h"
#include "kernel/qml_setup.h"
#include "kit/fake_api_server.h"
#include "kit/file_bytes.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/action_notice.h"
#include "ql_ui_toolkit/html_parts.h"
#include "ql_ui_toolkit/html_renderer.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/navigation_state.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/audio_clip_player.h"
#include "ui/mobile/alert/components/member_image_provider.h"
#include "ui/mobile/alert/components/private_downloads.h"
#include "ui/mobile/alert/message_list.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// Registration functions of the QML modules the pages import, declared by hand so that
// initTestCase() can call them. They stand at global scope, before the file's namespace opens:
// declared inside it they would name other functions and the link would fail.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_AlertComponents();
void qml_register_types_Quillorane_DesktopPages();
void qml_register_types_Quillorane_AlertForms();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::run;

namespace {

// Builds one alert as the member API sends it. The title goes into the JSON unescaped, twice, so a
// title with quotes must arrive already escaped for JSON. `extra` is added after the state object
// and has to begin with a comma. The creation time is in milliseconds and falls in December 2025,
// which the tool tip test relies on.
QByteArray alertJson(const QByteArray& id, const QByteArray& title, bool read, const QByteArray& extra = {})
{
    return "{\"id\":\"" + id + "\",\"title\":\"" + title + "\",\"body\":\"Body of " + title
           + ". See https://example.org/a.\",\"createdAt\":1765700000000,\"state\":{\"read\":" + (read ? "true" : "false")
           + ",\"active\":true}" + extra + "}";
}

// A fragment for alertJson()'s `extra`, hence the leading comma. The attachment id is the one
// init() registers an HTML answer for, so an alert with this fragment has a rich page to download.
const QByteArray kRich =
    ",\"attachments\":[{\"id\":\"rtf-1\",\"name\":\"RTFEmail.html\",\"metadata\":{\"contentType\":\"text/html\"}}]";
// Offers a reply and shows one image.
const QByteArray kReplyAndImage = ",\"setting\":{\"requestComment\":true},\"images\":[{\"id\":\"img-1\",\"name\":\"site.png\"}]";

// Encodes a plain one-colour picture as PNG in memory. The default 40x30 is smaller than any card
// the tests show, so it keeps its natural size; tests that need scaling down pass a larger size.
QByteArray sitePng(QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The id is written with a decimal point on purpose of the format: the page still has to ask for
// /incidents/1234, the path init() answers.
const QByteArray kIncident = ",\"incidentId\":1234.0,\"incidentName\":\"Flood\"";

} // namespace

// Each test follows the same path: answers are registered on the fake server, showPage() loads the
// inbox page, inbox()->refreshMessages() fetches the list, and select() writes the navigation
// state the page reacts to. The checks then poll the item tree and the server's record of
// requests. Server, session, engine and window are new for each test; language and theme live for
// the whole run, so a test that changes them has to put them back.
class TestInboxScreens : public QObject {
    Q_OBJECT

    ql::MemoryLanguageStore m_languageStore;
    // Each of these is built from the ones declared before it. Members are destroyed in reverse
    // order, so the declaration order keeps a store or provider alive until what was built on it
    // is gone.
    std::unique_ptr<ql::Language> m_language;
    std::unique_ptr<ql::Localization> m_localization;
    ql::ui::MemoryThemeStore m_themeStore;
    std::unique_ptr<ql::ui::ThemeModeStorage> m_themeStorage;
    std::unique_ptr<ql::ui::ThemeModeProvider> m_modes;
    std::unique_ptr<ql::platform::FakeColorSchemeSource> m_colorScheme;
    std::unique_ptr<ql::ui::ThemeProvider> m_theme;

    // From here on the members belong to one test: init() and showPage() fill them and cleanup()
    // takes them down in a fixed order.
    std::unique_ptr<FakeApiServer> m_server;
    std::unique_ptr<ql::test::SessionHome> m_home;
    std::unique_ptr<ql::test::SessionRun> m_fixture;
    std::shared_ptr<ql::session::SessionManager> m_session;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by the test and deleted by hand. The window's content item is only its visual parent,
    // which does not delete it.
    QQuickItem* m_page = nullptr;

    // Registers the list answer. The list starts as "[", so a size above 1 means an alert is
    // already in it and a comma is due: two alerts give [a,b], none gives []. It has to run before
    // the refresh that is to see it.
    void answerInbox(const QList<QByteArray>& alerts)
    {
        QByteArray list = "[";
        for (const QByteArray& alert : alerts)
            list += (list.size() > 1 ? "," : "") + alert;
        m_server->on("GET", "/api/v2/notifications/messages", Reply::json(200, list + "]"));
    }

    // Loads the inbox page into a new engine and window of the given width and 800 high. It needs
    // the container init() sets up. A page from an earlier call must be deleted first, because
    // assigning the new engine destroys the one that page was created in.
    void showPage(int width)
    {
        m_engine = std::make_unique<QQmlEngine>();
        // The engine is set up and given the image provider before the component is loaded, since
        // the page resolves its imports and image addresses through them.
        ql::configureQmlEngine(*m_engine);
        ql::alerts::installMemberImageProvider(*m_engine, m_engine.get(), *m_fixture->container);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(width, 800);
        QQmlComponent component(m_engine.get(), QUrl(u"qrc:/qt/qml/Quillorane/DesktopPages/NotificationListPage.qml"_s));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_page = qobject_cast<QQuickItem*>(component.create());
        QVERIFY(m_page);
        // Without a visual parent in the window the page would neither be drawn nor get mouse and
        // key events.
        m_page->setParentItem(m_window->contentItem());
        // Nothing ties the page to the window's size, so it is given the same size here. The
        // page's own width is what picks the layout.
        m_page->setSize(QSizeF(width, 800));
        m_window->show();
    }

    // Items of lists and repeaters are found by the item tree, not by object parents.
    static QQuickItem* find(QQuickItem* root, const QString& name)
    {
        // Null in, null out: a nested lookup such as find(item(a), b) yields null when the outer
        // item is missing, and the calling check fails instead of crashing.
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        // Depth first, and the first match wins. Names like "memberImage" occur once per card and
        // again in the detail, so a test that means a certain one has to start from that card or
        // banner and not from the page.
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem* item(const QString& name) const { return find(m_page, name); }
    // isVisible() also takes the ancestors into account, so an item in a hidden pane is not shown.
    // A missing item counts as not shown too: !shown() does not tell "hidden" from "never made",
    // and tests that care about the difference use find().
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Taken from the container that init() hands to QML, so a refresh here changes the list the
    // page shows.
    std::shared_ptr<ql::alerts::MessageList> inbox() const
    {
        return m_fixture->container->notifier(ql::alerts::messageListProvider);
    }
    // Opens an alert by writing the navigation state, without a click on its card. The last field
    // stays empty; the priority tone test sets it and therefore writes the state itself. The
    // incident number is passed only for the incident page and is the one init() answers for.
    void select(const QString& id, bool showIncident = false)
    {
        std::optional<ql::json::Number> incident;
        if (showIncident)
            incident = ql::json::Number(1234.0);
        m_fixture->container->notifier(ql::navigation::messageIdProvider)
            ->setState(ql::navigation::MessageId {id, incident, showIncident, std::nullopt});
    }
    // Counts exact matches of method and raw target. The query string is part of the target, so
    // "/messages/m1" does not count a request to "/messages/m1?operation=MARK_AS_READ".
    int requestsTo(const QByteArray& method, const QByteArray& target) const
    {
        int n = 0;
        for (const auto& request : m_server->requests())
            n += request.method == method && request.rawTarget == target ? 1 : 0;
        return n;
    }

private slots:
    // Qt Test runs this once, before the first test. What is made here outlives the single tests.
    void initTestCase()
    {
        // The types have to be registered before an engine loads a page that imports them.
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_AlertComponents();
        qml_register_types_Quillorane_AlertForms();
        qml_register_types_Quillorane_DesktopPages();
        m_language = std::make_unique<ql::Language>(m_languageStore);
        // The fixed locale list keeps the texts the tests compare independent of the computer's
        // language. Tests that switch to Arabic return to English with an empty locale name.
        m_localization = std::make_unique<ql::Localization>(*m_language, QStringList {u"en-US"_s});
        // The instance is set before any page exists, since texts are read through it, as in
        // Localization::current() further down.
        ql::Localization::setInstance(m_localization.get());
        m_themeStorage = std::make_unique<ql::ui::ThemeModeStorage>(m_themeStore);
        m_modes = std::make_unique<ql::ui::ThemeModeProvider>(*m_themeStorage);
        // Starts light. Tests flip it with setDark() to change the theme under a page that is
        // already showing.
        m_colorScheme = std::make_unique<ql::platform::FakeColorSchemeSource>(false);
        m_theme = std::make_unique<ql::ui::ThemeProvider>(*m_themeStorage, *m_modes, *m_colorScheme);
        ql::ui::ThemeProvider::setInstance(m_theme.get());
    }

    // Qt Test runs this before every test and every data row, so rows do not share requests,
    // selection or session.
    void init()
    {
        // A binding loop leaves a property with whichever value the loop stopped at.
        QTest::failOnWarning(QRegularExpression(u"Binding loop detected"_s));
        // This state is static and would otherwise carry over from the test before.
        ql::alerts::PrivateDownloads::resetForTest();
        m_server = std::make_unique<FakeApiServer>();
        // The server has to be listening before its origin is read below; a start that returns 0
        // has failed.
        QVERIFY(m_server->start() != 0);
        m_home = std::make_unique<ql::test::SessionHome>(m_server->origin(), m_server->origin());
        m_fixture = m_home->newRun();
        m_session = m_fixture->start();
        // QML gets the same container the tests read their notifiers from. It must be set before
        // showPage() creates a page.
        ql::setQmlProviderContainer(m_fixture->container.get());
        // No clip player by default, so pages in other tests have none to play a tone with. The
        // priority tone test sets its own before it shows the page.
        ql::pages::AlertPagesContext::set(nullptr, nullptr);
        // Default answers for the rich page and the incident. A test that needs something else
        // registers the same path again, as the failing and the long rich-text tests do.
        m_server->on(
            "GET", "/api/v2/resources/attachments/rtf-1",
            Reply {200, "<h1>Rich one</h1><p>Fire drills take place on <b>Thursday</b>.</p><p>Meet at the car park.</p>"});
        m_server->on("GET", "/api/v2/resources/attachments/rtf-2", Reply {200, "<p>Rich two</p>"});
        m_server->on("GET", "/api/v2/incidents/1234",
                     Reply::json(200, "{\"id\":1234,\"incidentStatus\":\"Open\",\"incidentDuration\":93784,\"messages\":["
                                          + alertJson("i1", "In the incident", true) + "]}"));
    }

    // Runs after every test, also one that failed halfway, so anything here may still be null. The
    // order goes from users to what they use: page, window, engine, then the session, and the
    // server last.
    void cleanup()
    {
        // The page goes before the engine that created it, while its bindings can still be taken
        // down in order. Deleting null is fine: some tests show no page.
        delete m_page;
        m_page = nullptr;
        m_window.reset();
        m_engine.reset();
        ql::pages::AlertPagesContext::set(nullptr, nullptr);
        // The global pointer is cleared before m_fixture is reset, because the fixture holds the
        // container it points to.
        ql::setQmlProviderContainer(nullptr);
        m_session.reset();
        m_fixture.reset();
        m_home.reset();
        m_server.reset();
    }

    // The rows fit a list a third of the page wide but no narrower than 300: 1200 gives 400, 900
    // gives 300, and 650, whose third would be about 217, still gives 300. 650 and 649 stand on
    // either side of the change to a single pane, where the list takes the whole width.
    void listWidthFollowsThePage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<bool>("detailBeside");
        QTest::newRow("1200") << 1200 << 400 << true;
        QTest::newRow("900") << 900 << 300 << true;
        QTest::newRow("650") << 650 << 300 << true;
        QTest::newRow("649") << 649 << 649 << false;
        QTest::newRow("440") << 440 << 440 << false;
    }

    void listWidthFollowsThePage()
    {
        QFETCH(int, width);
        QFETCH(int, listWidth);
        QFETCH(bool, detailBeside);
        answerInbox({alertJson("m1", "First", false), alertJson("m2", "Second", true)});
        showPage(width);
        run(inbox()->refreshMessages());
        QCOMPARE(item(u"CommunicationsList"_s)->width(), qreal(listWidth));
        // The "nothing selected" text belongs to the detail pane, so with no selection it shows
        // only where that pane stands beside the list.
        QCOMPARE(shown(u"noSelection"_s), detailBeside);

        select(u"m2"_s);
        QL_TRY_VERIFY(shown(u"AlertDetailPage"_s));
        // Narrow: the alert replaces the list and the title bar has a way back.
        QCOMPARE(shown(u"CommunicationsList"_s), detailBeside);
        // In the single-pane layout the alert has the full width, and clearing the selection has
        // to bring the list back.
        if (!detailBeside) {
            QCOMPARE(item(u"detailPane"_s)->width(), qreal(width));
            m_fixture->container->notifier(ql::navigation::messageIdProvider)->setState(std::nullopt);
            QL_TRY_VERIFY(shown(u"CommunicationsList"_s));
        }
    }

    // Opening an unread alert must send one request that marks it read and must take the mark off
    // the card.
    void cardsShowUnreadUntilOpened()
    {
        answerInbox({alertJson("m1", "Unread one", false)});
        m_server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, alertJson("m1", "Unread one", false)));
        // The answer carries the id alone, without a state.
        m_server->on("PATCH", "/api/v2/notifications/messages/m1", Reply::json(200, "{\"id\":\"m1\"}"));
        showPage(1200);
        run(inbox()->refreshMessages());
        QL_TRY_VERIFY(shown(u"unread-icon"_s));
        select(u"m1"_s);
        QL_TRY_COMPARE(requestsTo("PATCH", "/api/v2/notifications/messages/m1?operation=MARK_AS_READ"), 1);
        // The fake list still says unread, so the mark can go only because the client updated its
        // own copy of the alert after the PATCH.
        QL_TRY_VERIFY(!shown(u"unread-icon"_s));
        const auto patch = std::find_if(m_server->requests().cbegin(), m_server->requests().cend(),
                                        [](const auto& request) { return request.method == "PATCH"; });
        // The operation travels in the query string and the body stays empty. The iterator can be
        // read because the count above has already found a PATCH.
        QVERIFY(patch->body.isEmpty());
        // Shown again: no second request.
        QTest::qWait(0);
        QCOMPARE(requestsTo("PATCH", "/api/v2/notifications/messages/m1?operation=MARK_AS_READ"), 1);
    }

    // A card makes its image, audio clip and time tool tip only when it has them to show (cards are made as
    // rows scroll into view); each shows where the card has it.
    void cardsMakeTheirImageAudioAndToolTipOnlyWhenNeeded()
    {
        // Four cards for comparison: a small image, an audio clip, neither, and an image of
        // 1600x900. The alerts are marked read, so no unread mark affects the heights compared
        // below.
        answerInbox({alertJson("m1", "With image", true, ",\"images\":[{\"id\":\"img-1\",\"name\":\"site.png\"}]"),
                     alertJson("m2", "With audio", true, ",\"audios\":[{\"id\":\"aud-1\",\"name\":\"clip.mp3\"}]"),
                     alertJson("m3", "Plain", true),
                     alertJson("m4", "With a large image", true, ",\"images\":[{\"id\":\"img-2\",\"name\":\"big.png\"}]")});
        m_server->on("GET", "/api/v2/resources/images/img-1", Reply {200, sitePng(), {{"Content-Type", "image/png"}}});
        m_server->on("GET", "/api/v2/resources/images/img-2",
                     Reply {200, sitePng(QSize(1600, 900)), {{"Content-Type", "image/png"}}});
        // The literal has a zero byte at its end. The _ba suffix takes the literal's length, so
        // the zero is kept; a conversion from a plain C string would stop before it.
        m_server->on("GET", "/api/v2/resources/audios/aud-1", Reply {200, "ID3\x03\x00"_ba, {{"Content-Type", "audio/mpeg"}}});
        showPage(440);
        run(inbox()->refreshMessages());
        // The cards are made as the list lays out its rows, so the test waits for one before it
        // looks up the others.
        QL_TRY_VERIFY(item(u"card-m3"_s));
        QQuickItem* withImage = item(u"card-m1"_s);
        QQuickItem* withAudio = item(u"card-m2"_s);
        QQuickItem* plain = item(u"card-m3"_s);
        QVERIFY(withImage && withAudio);

        QQuickItem* image = find(withImage, u"memberImage"_s);
        QVERIFY(image);
        QL_TRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QVERIFY(image->isVisible());
        QCOMPARE(image->width(), 40.0); // its natural size: smaller than the card
        // At natural size there is nothing to scale down, so mipmaps would only cost memory.
        QVERIFY(!image->property("mipmap").toBool());
        // Shown at less than half its size: through mipmaps.
        QL_TRY_VERIFY(item(u"card-m4"_s));
        QQuickItem* large = find(item(u"card-m4"_s), u"memberImage"_s);
        QVERIFY(large);
        QL_TRY_COMPARE(large->property("status").toInt(), 1);
        // The picture is 1600 wide, so below 800 means less than half size. On a page 440 wide the
        // card cannot give it more than that.
        QVERIFY(large->width() < 800);
        QVERIFY(large->property("mipmap").toBool());
        // Looked up within the card, and for existence first: the row may still be on its way to
        // making its audio part.
        QL_TRY_VERIFY(find(withAudio, u"audio-aud-1"_s) && find(withAudio, u"audio-aud-1"_s)->isVisible());
        // find() and not shown(): the parts a card does not need must be missing altogether, not
        // merely hidden.
        for (QQuickItem* card : {withAudio, plain})
            QVERIFY(!find(card, u"memberImage"_s));
        for (QQuickItem* card : {withImage, plain})
            QVERIFY(!find(card, u"audio-aud-1"_s));
        // The card without either is as tall as its texts: nothing empty takes room.
        QVERIFY(plain->height() < withImage->height());
        // The plain card is the yardstick. If an empty image or audio slot kept its height or
        // spacing, it would be as tall as the others.
        QVERIFY(plain->height() < withAudio->height());

        // The full time shows over the time text while the pointer rests on it.
        QVERIFY(!find(plain, u"timeToolTip"_s));
        QQuickItem* time = find(plain, u"cardTime"_s);
        QVERIFY(time);
        // mouseMove() takes window coordinates, so the middle of the time text is mapped to the
        // scene first.
        QTest::mouseMove(m_window.get(), time->mapToScene(QPointF(time->width() / 2, time->height() / 2)).toPoint());
        QL_TRY_VERIFY(find(plain, u"timeToolTip"_s) && find(plain, u"timeToolTip"_s)->isVisible());
        // The alert's creation time lies in the middle of December, so the year is 2025 in every
        // time zone.
        QVERIFY(find(plain, u"timeToolTip"_s)->property("text").toString().contains(u"2025"_s));
        // A point just inside the window's far corner, well away from the time text. The tool tip
        // must then be gone from the tree, not only invisible.
        QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 2, m_window->height() - 2));
        QL_TRY_VERIFY(!find(plain, u"timeToolTip"_s));
    }

    // Cards clip their content to their rectangle without a layer per card; that looks the same as the rounded clip
    // only while everything a card shows stays inside its corner radius (12) from every edge.
    void cardsNeedNoRoundedClip()
    {
        // Cards chosen to press against the edges: an image larger than the card, a title that
        // wraps above an audio part with priority set, and an incident card with its extra flag.
        answerInbox({alertJson("m1", "With image", false, ",\"images\":[{\"id\":\"img-1\",\"name\":\"site.png\"}]"),
                     alertJson("m2", "With audio and a long title that wraps onto a second line in a narrow card", true,
                               ",\"audios\":[{\"id\":\"aud-1\",\"name\":\"clip.mp3\"}],\"priority\":true"),
                     alertJson("m3", "Incident", false, kIncident + ",\"ittl\":true")});
        m_server->on("GET", "/api/v2/resources/images/img-1",
                     Reply {200, sitePng(QSize(1600, 900)), {{"Content-Type", "image/png"}}});
        m_server->on("GET", "/api/v2/resources/audios/aud-1", Reply {200, "ID3\x03\x00"_ba, {{"Content-Type", "audio/mpeg"}}});
        showPage(440);
        run(inbox()->refreshMessages());
        QL_TRY_VERIFY(item(u"card-m3"_s));
        // The walk below passes over items without a size, so the image has to be loaded before
        // its place can be judged.
        QL_TRY_COMPARE(find(item(u"card-m1"_s), u"memberImage"_s)->property("status").toInt(), 1); // Image.Ready
        QL_TRY_VERIFY(find(item(u"card-m2"_s), u"audio-aud-1"_s) && find(item(u"card-m2"_s), u"audio-aud-1"_s)->isVisible());
        // Has to equal the corner radius of the card. With another value the check would measure
        // against the wrong inner rectangle.
        constexpr qreal kRadius = 12;
        for (const QString& id : {u"m1"_s, u"m2"_s, u"m3"_s}) {
            QQuickItem* content = find(item(u"card-"_s + id), u"gradientCardContent"_s);
            QVERIFY(content);
            QVERIFY(content->clip());
            // The layer is a grouped property, reached as an object of its own. Clipping must be
            // on while the layer is off: that pair is what makes the check on positions necessary.
            QVERIFY(!content->property("layer").value<QObject*>()->property("enabled").toBool());
            // The content rectangle shrunk by the radius on each side: content of 400x100 leaves x
            // from 12 to 388 and y from 12 to 88.
            const QRectF inside(kRadius, kRadius, content->width() - 2 * kRadius, content->height() - 2 * kRadius);
            // A std::function, because the lambda has to call itself for the children.
            std::function<void(QQuickItem*)> check = [&](QQuickItem* parent) {
                for (QQuickItem* child : parent->childItems()) {
                    // Invisible items and items without an area are passed over together with
                    // everything below them.
                    if (!child->isVisible() || child->width() <= 0 || child->height() <= 0)
                        continue;
                    // Mapped into the content's coordinates, so that offsets and scaling of all
                    // levels in between are included.
                    const QRectF at = child->mapRectToItem(content, QRectF(0, 0, child->width(), child->height()));
                    // The margin of 0.01 absorbs rounding in the mapping. On failure the message
                    // names the card, the item's class and its rectangle, since most items have no
                    // object name to go by.
                    QVERIFY2(inside.adjusted(-0.01, -0.01, 0.01, 0.01).contains(at),
                             qPrintable(u"%1: %2 at %3,%4 %5x%6"_s.arg(id, QString::fromLatin1(child->metaObject()->className()))
                                            .arg(at.x())
                                            .arg(at.y())
                                            .arg(at.width())
                                            .arg(at.height())));
                    check(child);
                }
            };
            check(content);
        }
    }

    // An empty list after a failure says nothing about the inbox, so the text may appear only once
    // a load has succeeded with no alerts.
    void emptyTextOnlyForAnEmptyInboxThatLoaded()
    {
        // Two answers for one path, given in turn: the first refresh gets the 500, the second the
        // empty list.
        m_server->on("GET", "/api/v2/notifications/messages", {Reply {500, "{}"}, Reply::json(200, "[]")});
        showPage(1200);
        run(inbox()->refreshMessages()); // fails
        QVERIFY(!shown(u"no-messages-display"_s));
        run(inbox()->refreshMessages());
        QL_TRY_VERIFY(shown(u"no-messages-display"_s));
    }

    // Walks one page through its states: plain alert, rich alert, theme change, failed rich view
    // and incident page. Each step starts from the state the one before left, so their order
    // matters.
    void richAlertShowsItsOwnPageAndTheMenu()
    {
        answerInbox({alertJson("r1", "Rich one", true, kRich), alertJson("p1", "Plain", true)});
        m_server->on("GET", "/api/v2/notifications/messages/r1", Reply::json(200, alertJson("r1", "Rich one", true, kRich)));
        m_server->on("GET", "/api/v2/notifications/messages/p1", Reply::json(200, alertJson("p1", "Plain", true)));
        showPage(1200);
        run(inbox()->refreshMessages());
        select(u"p1"_s);
        QL_TRY_VERIFY(shown(u"plainBody"_s));
        QVERIFY(!shown(u"richTextMenuButton"_s));
        // The address in the body becomes a link whose text drops the scheme, and the full stop
        // that ends the sentence stays outside the link.
        QVERIFY(item(u"plainBody"_s)
                    ->property("text")
                    .toString()
                    .contains(u"<a href=\"https://example.org/a\">example.org/a</a>."_s));

        select(u"r1"_s);
        QL_TRY_VERIFY(shown(u"richBody"_s));
        QVERIFY(shown(u"richTextMenuButton"_s));
        auto* renderer = item(u"htmlRenderer"_s);
        QVERIFY(renderer);
        // The body can be visible before the downloaded page is in it, so the content is waited
        // for separately.
        QL_TRY_VERIFY(renderer->property("shownHtml").toString().contains(u"Rich one"_s));
        // The sheet holds the whole page with the view's margins (20 on each side): nothing to scroll inside.
        QL_TRY_VERIFY(renderer->property("implicitHeight").toReal() > 0);
        // The sheet is the rendered height plus 2 x 20 of margin, but at least 120: a rendered
        // height of 50 gives 120, one of 200 gives 240.
        QCOMPARE(item(u"richBody"_s)->height(), std::max(120.0, renderer->property("implicitHeight").toReal() + 40));
        QVERIFY(!shown(u"webViewScrollBar"_s));
        // On its white sheet the rich page keeps dark text, also in the dark theme.
        for (const bool dark : {false, true}) {
            m_colorScheme->setDark(dark);
            // The plain body is hidden here but follows the theme, so its colour tells when the
            // switch has arrived: light text exactly when dark is set. Only then does the check of
            // the renderer's colour below mean something.
            QL_TRY_COMPARE(item(u"plainBody"_s)->property("color").value<QColor>().lightnessF() > 0.5, dark);
            QVERIFY2(renderer->property("textColor").value<QColor>().lightnessF() < 0.5,
                     qPrintable(renderer->property("textColor").value<QColor>().name()));
        }
        // The colour scheme is shared by the whole run, so later tests need it light again.
        m_colorScheme->setDark(false);

        // A rich view that fails falls back to the plain body.
        QVERIFY(QMetaObject::invokeMethod(renderer, "loadFailed"));
        QL_TRY_VERIFY(shown(u"plainBody"_s));
        QVERIFY(!shown(u"richBody"_s));

        // The incident page has no rich-text menu.
        select(u"r1"_s, true);
        QL_TRY_VERIFY(shown(u"IncidentDetailPage"_s));
        QVERIFY(!shown(u"richTextMenuButton"_s));
    }

    // A rich text that cannot be downloaded (refused, cut) leaves the alert's title and text on the page with a
    // note and Retry; no spinner stays. Retry shows the page once the download works.
    void failedRichTextShowsTheAlertAndRetries_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("503") << false;
        QTest::newRow("cut short") << true;
    }

    // The alert itself loads well in both rows; only its attachment fails. Title and text must
    // therefore stay readable.
    void failedRichTextShowsTheAlertAndRetries()
    {
        QFETCH(bool, cut);
        const QByteArray page = "<h1>Monthly newsletter</h1>";
        // The answer that breaks off begins with good HTML and a good status, so it must be
        // recognised by its end and not by its status.
        const ql::test::Action failing =
            cut ? ql::test::Action::cut(Reply {200, page + QByteArray(4000, ' ')}, 20) : ql::test::Action(Reply {503});
        // The first request fails and the second gets the whole page, which is what Retry has to
        // fetch.
        m_server->on("GET", "/api/v2/resources/attachments/rtf-1", {failing, Reply {200, page}});
        const QByteArray alert = alertJson("r1", "Monthly safety newsletter", true, kRich);
        answerInbox({alert});
        m_server->on("GET", "/api/v2/notifications/messages/r1", Reply::json(200, alert));
        showPage(1200);
        run(inbox()->refreshMessages());
        select(u"r1"_s);

        // Once the note is there the failure has been handled, so the checks for spinners and the
        // rich sheet can be made at once.
        QL_TRY_VERIFY(shown(u"richNotLoaded"_s));
        QVERIFY(!shown(u"alertLoading"_s));
        QVERIFY(!shown(u"richLoading"_s));
        QVERIFY(!shown(u"richBody"_s));
        QVERIFY(shown(u"alertTitle"_s));
        QCOMPARE(item(u"alertTitle"_s)->property("text").toString(), u"Monthly safety newsletter"_s);
        QVERIFY(shown(u"plainBody"_s));
        QVERIFY(item(u"plainBody"_s)->property("text").toString().contains(u"Body of Monthly safety newsletter."_s));

        QQuickItem* retry = item(u"richRetryButton"_s);
        QVERIFY(retry && retry->isVisible());
        // A real click in the middle of the button, so it must be enabled and not covered by
        // another item.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
        QL_TRY_VERIFY(shown(u"richBody"_s));
        QVERIFY(!shown(u"richNotLoaded"_s));
        QVERIFY(!shown(u"plainBody"_s));
        QL_TRY_VERIFY(item(u"htmlRenderer"_s)->property("shownHtml").toString().contains(u"Monthly newsletter"_s));
        // One request that failed and one from Retry. A third would mean the page also tries again
        // on its own.
        QCOMPARE(requestsTo("GET", "/api/v2/resources/attachments/rtf-1"), 2);
    }

    // A long rich-text page opens with its heading and stays within bounds: about a window of it is painted, only
    // the parts near the window are held as documents, no step on the UI thread reads or lays out more than one
    // part, and yet the page is as tall as all of it and its end shows when the member scrolls there.
    void longRichTextPageStaysBounded_data()
    {
        QTest::addColumn<int>("paragraphs");
        QTest::newRow("small") << 20;
        QTest::newRow("1 MB") << 15000;
        QTest::newRow("10 MB") << 150000;
    }

    void longRichTextPageStaysBounded()
    {
        QFETCH(int, paragraphs);
        // The heading comes first and a link comes last, so the test can recognise both ends of
        // the page without knowing how it was split.
        QByteArray page = "<h1>Big page</h1>";
        for (int i = 0; i < paragraphs; ++i)
            page += "<p>Paragraph " + QByteArray::number(i) + " of the monthly safety newsletter, with this month's news.</p>\n";
        page += "<p><a href=\"https://example.org/last\">The last paragraph</a></p>";
        m_server->on("GET", "/api/v2/resources/attachments/rtf-1", Reply {200, page});
        const QByteArray alert = alertJson("r1", "Monthly safety newsletter", true, kRich);
        answerInbox({alert});
        m_server->on("GET", "/api/v2/notifications/messages/r1", Reply::json(200, alert));
        showPage(1200);
        run(inbox()->refreshMessages());
        select(u"r1"_s);

        QL_TRY_VERIFY(shown(u"richBody"_s));
        // The typed object is needed for measures such as heldChars() and laidOut(), which are
        // called directly here.
        auto* renderer = qobject_cast<ql::ui::QlHtmlRenderer*>(item(u"htmlRenderer"_s));
        QVERIFY(renderer);
        QL_TRY_VERIFY(renderer->document() && renderer->document()->toPlainText().startsWith(u"Big page"_s));
        // The height is compared next, and it is complete only when the whole page has been laid
        // out.
        QL_TRY_VERIFY(renderer->laidOut());
        const qreal window = m_window->height();
        // The window is 800 high, so the large pages must report more than 80000. This shows that
        // the page keeps its full length although only a small piece is painted. 20 paragraphs
        // could not reach that.
        if (paragraphs > 1000)
            QVERIFY2(renderer->height() > 100 * window, qPrintable(QString::number(renderer->height())));

        // The bounds are checked twice, at the top and after the jump to the end, since parts
        // taken up while scrolling must also be let go again.
        const auto checkBounded = [&] {
            // Every painted item of the view, the view itself included.
            qreal painted = 0;
            std::function<void(QQuickItem*)> add = [&](QQuickItem* at) {
                // Painted items draw into a buffer of their own size, so their summed area stands
                // for the memory the view needs.
                if (qobject_cast<QQuickPaintedItem*>(at) && at->isVisible())
                    painted += at->width() * at->height();
                for (QQuickItem* child : at->childItems())
                    add(child);
            };
            add(renderer);
            // At most two windows' worth of the view's width, with 1 to spare for rounding. In a
            // window 800 high that is a strip of 1600.
            QVERIFY2(painted <= 2 * window * renderer->width() + 1, qPrintable(QString::number(painted)));
            // 262144 characters, about a fiftieth of the largest page, so a view that held the
            // whole text would fail in that row.
            QVERIFY2(renderer->heldChars() <= 256 * 1024, qPrintable(QString::number(renderer->heldChars())));
            // The largest piece handled in one step may reach the hard limit of a part, which is
            // its usual size times the factor, with 1024 characters of allowance on top.
            QVERIFY2(renderer->largestStepChars() <= ql::ui::kHtmlPartChars * ql::ui::kHtmlPartHardFactor + 1024,
                     qPrintable(QString::number(renderer->largestStepChars())));
        };
        checkBounded();
        // Before any scrolling the painted strip starts at the very top and is not empty.
        QVERIFY(renderer->paintedRect().top() == 0 && renderer->paintedRect().height() > 0);

        // At the end of the page: its last paragraph is painted and its link answers.
        QQuickItem* scroll = item(u"alertDetailScroll"_s);
        QVERIFY(scroll);
        // The furthest the content can scroll: its height less the visible height.
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        QL_TRY_COMPARE(renderer->paintedRect().bottom(), renderer->height());
        // Searches upwards from the bottom edge through 120 units, in steps of 2 down and 10
        // across, because the exact place of the last line depends on the fonts. When no link is
        // hit it returns an empty string, so the comparison below keeps trying.
        const auto lastLink = [renderer] {
            for (qreal y = renderer->height() - 1; y > renderer->height() - 120; y -= 2) {
                for (qreal x = 10; x < 200; x += 10) {
                    if (!renderer->linkAt(x, y).isEmpty())
                        return renderer->linkAt(x, y);
                }
            }
            return QString();
        };
        QL_TRY_COMPARE(lastLink(), u"https://example.org/last"_s);
        checkBounded();
    }

    // The tone depends on how the alert was opened: the first alert comes from the list and stays
    // silent, the second is opened with the last field of the navigation state set.
    void priorityToneOnlyForAHighPriorityOpening()
    {
        auto fake = std::make_shared<ql::audio::FakeAudioPlayer>();
        // The clip player gets its audio player from a function, here the fake that records what
        // it is given. The test object is the parent, so the player is still cleaned up when a
        // check returns early.
        auto* attachments = new ql::pages::AudioClipPlayer([fake] { return fake; }, this);
        ql::pages::AlertPagesContext::set(attachments, nullptr);
        m_server->on("GET", "/api/v2/contacts/preferences", Reply::json(200, "{\"prioritySound\":\"default\"}"));
        // The sounds are the signed-in member's.
        run(m_fixture->cache()->saveAuthorization(ql::test::signIn(u"acc-1"_s, "7", u"1"_s), ql::rest::QLRegion::us));
        run(m_session->setActiveAccount(m_fixture->cache()->currentAccount()));
        answerInbox({alertJson("m1", "First", true), alertJson("m2", "Second", true)});
        m_server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, alertJson("m1", "First", true)));
        m_server->on("GET", "/api/v2/notifications/messages/m2", Reply::json(200, alertJson("m2", "Second", true)));
        showPage(1200);
        run(inbox()->refreshMessages());
        select(u"m1"_s); // from the list: no tone
        QL_TRY_VERIFY(shown(u"plainBody"_s));
        // Written out instead of select(), which leaves the last field empty.
        m_fixture->container->notifier(ql::navigation::messageIdProvider)
            ->setState(ql::navigation::MessageId {u"m2"_s, std::nullopt, false, true});
        // Exactly one source in total, which also proves that opening the first alert gave the
        // player nothing.
        QL_TRY_COMPARE(fake->sources.size(), 1);
        QVERIFY(fake->sources.first().startsWith("RIFF"));
        // "default" in the preferences has to lead to the bundled sound, byte for byte.
        QCOMPARE(fake->sources.first(), ql::test::readFile(u":/assets/sounds/Bulletin.wav"_s));
        QL_TRY_COMPARE(fake->plays, 1);
        QCOMPARE(requestsTo("GET", "/api/v2/contacts/preferences"), 1);
        delete attachments;
    }

    // "Play Audio" on a computer without sound output (no sound server): the clip does not claim to
    // play, and the member is told what did not happen and what to do.
    void playingWithoutSoundOutputTellsWhy_data()
    {
        QTest::addColumn<bool>("noOutput");
        QTest::newRow("no sound output") << true;
        QTest::newRow("sound output") << false;
    }
    void playingWithoutSoundOutputTellsWhy()
    {
        // Both rows run the same steps, so the case with output shows that the silent case differs
        // only because of noOutput.
        QFETCH(bool, noOutput);
        auto fake = std::make_shared<ql::audio::FakeAudioPlayer>();
        fake->noOutput = noOutput;
        ql::pages::AudioClipPlayer clips([fake] { return fake; });
        QSignalSpy playing(&clips, &ql::alerts::ClipPlayer::playingChanged);
        // The notice object is shared by the program, so the spy counts just what is told from
        // this line on.
        QSignalSpy told(&ql::ui::ActionNotice::instance(), &ql::ui::ActionNotice::told);
        clips.play(ql::test::readFile(u":/assets/sounds/Bulletin.wav"_s));
        // Read straight after play(), before any event runs: the state must be right from the
        // start and not be corrected later.
        QCOMPARE(clips.isPlaying(), !noOutput);
        if (!noOutput)
            QL_TRY_COMPARE(fake->plays, 1);
        else
            QL_TRY_COMPARE(told.size(), 1);
        QTest::qWait(20); // nothing more follows
        // Without output the clip is never handed to the player, playingChanged is never emitted
        // and one notice is told. With output it is the reverse: one source, one change, no
        // notice.
        QCOMPARE(fake->sources.size(), noOutput ? 0 : 1);
        QCOMPARE(playing.size(), noOutput ? 0 : 1);
        QCOMPARE(told.size(), noOutput ? 1 : 0);
        if (noOutput) {
            QCOMPARE(told.first().at(0).toString(), ql::Localization::current().audioNotPlayed());
            QVERIFY(told.first().at(0).toString().contains(u"try again"_s));
            QCOMPARE(told.first().at(1).toString(), QString());
        }
    }

    // Escape closes the reply sheet and the image shown over the window, as a click outside does.
    void escapeClosesTheReplySheetAndTheImageOverlay()
    {
        const QByteArray alert = alertJson("m1", "Reply wanted", true, kReplyAndImage);
        answerInbox({alert});
        m_server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, alert));
        m_server->on("GET", "/api/v2/resources/images/img-1", Reply {200, sitePng(), {{"Content-Type", "image/png"}}});
        showPage(1200);
        // Key events go to the focus item of the active window, so Escape would get lost without
        // this.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), ql::test::patienceMs()));
        run(inbox()->refreshMessages());
        select(u"m1"_s);
        QL_TRY_VERIFY(shown(u"replyButtonSlot"_s));

        // The sheet is not looked up with find(): it is reached through the object tree, as it is
        // no item in the page's visual tree.
        QObject* sheet = m_page->findChild<QObject*>(u"replySheet"_s);
        QVERIFY(sheet);
        // The slot makes its button only when the alert allows a reply, so the slot can be visible
        // a moment before its item exists.
        QL_TRY_VERIFY(item(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>());
        auto* replyButton = item(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          replyButton->mapToScene(QPointF(replyButton->width() / 2, replyButton->height() / 2)).toPoint());
        // "opened" and not "visible", so that Escape arrives when the sheet is fully open. Closing
        // is judged by "visible", which covers the end of the way out.
        QL_TRY_VERIFY(sheet->property("opened").toBool());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QL_TRY_VERIFY(!sheet->property("visible").toBool());

        QQuickItem* image = find(item(u"imageBanner"_s), u"memberImage"_s); // the detail's, not the card's
        QVERIFY(image);
        QL_TRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready: only a shown image opens
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          image->mapToScene(QPointF(image->width() / 2, image->height() / 2)).toPoint());
        // The overlay lies over the whole window, so the search starts at the window's content and
        // not at the page. After Escape it must be gone from the tree.
        QL_TRY_VERIFY(find(m_window->contentItem(), u"image-overlay"_s));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QL_TRY_VERIFY(!find(m_window->contentItem(), u"image-overlay"_s));
    }

    // An alert's title and body from the server are shown as written: markup and an image link on the
    // card, the detail's headline and its plain body are text, and nothing asks for the image.
    void serverTextIsShownAsWritten()
    {
        // The same title in two forms: with the quotes escaped for the JSON answer, and as the
        // member should read it. The image address points to the fake server, so an attempt to
        // load it would show up in the recorded requests.
        const QByteArray title = "<img src=\\\"" + m_server->origin().toUtf8() + "/x.png\\\"><b>Leak</b>";
        const QString shownTitle = u"<img src=\""_s + m_server->origin() + u"/x.png\"><b>Leak</b>"_s;
        answerInbox({alertJson("m1", title, true)});
        m_server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, alertJson("m1", title, true)));
        showPage(1200);
        run(inbox()->refreshMessages());
        select(u"m1"_s);
        // Collects the visible text items that contain a piece of text, across the whole window.
        // It stops at hidden items, so a copy in a pane that is not showing does not count.
        const auto showing = [&](const QString& part) {
            QList<QQuickItem*> found;
            const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
                if (!at || !at->isVisible())
                    return;
                // inherits() goes by class name and also matches types derived from Text, so the
                // text class needs no private header.
                if (at->inherits("QQuickText") && at->property("text").toString().contains(part))
                    found.append(at);
                for (QQuickItem* child : at->childItems())
                    walk(child);
            };
            walk(m_window->contentItem());
            return found;
        };
        // The card and the headline hold the title as it is; the body's linked text escapes it.
        QL_TRY_VERIFY(showing(shownTitle).size() >= 2);
        // The plain body carries links and is therefore markup itself, so the title inside it must
        // appear in its property as &lt;img to be read as text.
        QL_TRY_VERIFY(!showing(u"Body of &lt;img"_s).isEmpty());
        for (QQuickItem* text : showing(shownTitle))
            QCOMPARE(text->property("textFormat").toInt(), 0); // Text.PlainText
        // Checks an absence: the image is never fetched.
        QTest::qWait(300);
        QCOMPARE(requestsTo("GET", "/x.png"), 0);
    }

    /// Tab walks the inbox in reading order (the title bar's refresh, then each card); Return on a card
    /// opens its alert, whose reply button Tab reaches; Return opens the reply sheet with the message field
    /// taking what is typed, and Escape closes it.
    void keyboardOnlyInboxAndReply()
    {
        // Only the middle alert allows a reply, so the reply button proves that Return opened the
        // focused card and not the first one.
        const QByteArray alert = alertJson("m2", "Reply wanted", true, ",\"setting\":{\"requestComment\":true}");
        answerInbox({alertJson("m1", "First", true), alert, alertJson("m3", "Third", false)});
        m_server->on("GET", "/api/v2/notifications/messages/m2", Reply::json(200, alert));
        showPage(1200);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), ql::test::patienceMs()));
        run(inbox()->refreshMessages());
        // The chain is read in one go, so the last card has to be there first.
        QL_TRY_VERIFY(shown(u"card-m3"_s));
        m_page->forceActiveFocus();
        // Focus starts on the page itself, so that the first Tab leads to the first control. The
        // exact list also shows that there are no extra stops between the cards.
        QCOMPARE(ql::test::tabChain(m_window.get(), m_page),
                 (QStringList {u"refreshButton"_s, u"card-m1"_s, u"card-m2"_s, u"card-m3"_s}));
        // The reason makes this count as arriving by keyboard, which the focus ring below depends
        // on.
        item(u"card-m2"_s)->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(ql::test::firstNamed(item(u"card-m2"_s), u"cardFocusRing"_s)->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QL_TRY_VERIFY(shown(u"AlertDetailPage"_s));
        QL_TRY_VERIFY(item(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>());
        // On from the selected card: the alert page's controls follow the list's.
        QStringList onward = ql::test::tabChain(m_window.get(), item(u"detailPane"_s));
        // Only that the button is reached is checked, not its place, as other controls of the
        // alert page may come before it.
        QVERIFY2(onward.contains(u"Auto_Button_respond-message"_s), qPrintable(onward.join(u", "_s)));
        auto* replyButton = item(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>();
        replyButton->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QObject* sheet = m_page->findChild<QObject*>(u"replySheet"_s);
        QL_TRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem* comment = find(m_window->contentItem(), u"replyComment"_s);
        QVERIFY(comment);
        // The named item wraps the editor that takes the keys. It must have the focus without a
        // click, or the typing below would go nowhere.
        QL_TRY_VERIFY(comment->property("editor").value<QQuickItem*>()->hasActiveFocus());
        ql::test::typeText(m_window.get(), u"On my way"_s);
        QCOMPARE(comment->property("text").toString(), u"On my way"_s);
        // Tab leaves the message for the sheet's next control (no tab typed into it); Shift+Tab comes back.
        QQuickItem* editor = comment->property("editor").value<QQuickItem*>();
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QVERIFY(!editor->hasActiveFocus());
        QVERIFY(m_window->activeFocusItem());
        // Qt reports Shift+Tab as the key Backtab with Shift held, so the test sends it in that
        // form.
        QTest::keyClick(m_window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(editor->hasActiveFocus());
        // Compared again after both moves: a Tab taken as input would have changed the text.
        QCOMPARE(comment->property("text").toString(), u"On my way"_s);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QL_TRY_VERIFY(!sheet->property("visible").toBool());
    }

    /// In Arabic the inbox reads from the right: the list at the right edge, the alert beside it at the
    /// left, a card's unread mark and the reply button at their right.
    void mirroredInArabic_data()
    {
        // Each row names one control at one width. The 440 rows cover the single-pane layout,
        // where the back button exists and the alert has the whole page.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("control");
        QTest::newRow("1200: the list") << 1200 << u"CommunicationsList"_s;
        QTest::newRow("1200: the alert beside it") << 1200 << u"detailPane"_s;
        QTest::newRow("1200: a card's unread mark") << 1200 << u"unread-icon"_s;
        QTest::newRow("1200: the reply button") << 1200 << u"replyButtonSlot"_s;
        QTest::newRow("440: the back button") << 440 << u"appBarBack"_s;
        QTest::newRow("440: the reply button") << 440 << u"replyButtonSlot"_s;
        QTest::newRow("440: the confirm button") << 440 << u"confirmButton"_s;
        QTest::newRow("440: the conference button") << 440 << u"conferenceButton"_s;
        QTest::newRow("440: the alert's age") << 440 << u"alertTimeAgo"_s;
    }
    void mirroredInArabic()
    {
        QFETCH(int, width);
        QFETCH(QString, control);
        // Asks for a reply and a confirmation and has conference data, so that one alert brings up
        // all the controls named in the rows.
        const QByteArray alert = alertJson("m1", "Reply wanted", false,
                                           ",\"setting\":{\"requestComment\":true,\"requireConfirm\":true},"
                                           "\"conferenceInfo\":{\"phoneNumber\":\"+1 555 0100\",\"accessCode\":\"246810\"}");
        answerInbox({alert});
        m_server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, alert));
        showPage(width);
        // Mirroring is tied to the window before anything is measured, so both measurements come
        // from the same setup and differ only by language.
        QVERIFY(ql::test::mirrorLikeTheProgram(*m_engine, *m_window));
        run(inbox()->refreshMessages());
        // The list and the unread mark are measured without opening the alert: opening it would
        // take the mark away.
        if (control != u"CommunicationsList"_s && control != u"unread-icon"_s) {
            select(u"m1"_s);
            QL_TRY_VERIFY(shown(u"AlertDetailPage"_s));
            QL_TRY_VERIFY(item(u"replyButtonSlot"_s)->property("item").value<QQuickItem*>());
        }
        QL_TRY_VERIFY(shown(control));
        QQuickItem* target = item(control);
        const ql::test::EdgeGaps leftToRight = ql::test::edgeGaps(target);
        // A centred control has equal gaps, say 20 and 20, and would look mirrored even if nothing
        // moved. A difference above 2 makes the comparison tell something, as when 0 and 800
        // become 800 and 0.
        QVERIFY2(qAbs(leftToRight.left - leftToRight.right) > 2, "a control off the middle shows a mirror");
        m_localization->switchLocale(u"ar"_s);
        // One turn of the event loop lets the new direction reach the layout before measuring
        // again.
        QTest::qWait(0);
        const ql::test::EdgeGaps rightToLeft = ql::test::edgeGaps(item(control));
        // Back to English before the check, because a failing check returns at once and would
        // leave the later tests in Arabic.
        m_localization->switchLocale(QString());
        // A labelled control's label is Arabic then: only its start edge keeps its place.
        const bool labelled = control != u"appBarBack"_s && control != u"CommunicationsList"_s && control != u"detailPane"_s
                              && control != u"unread-icon"_s;
        // Texts of another length change a control's width and with it the gap at its end, so for
        // labelled controls just the start edge is compared.
        QVERIFY2(
            labelled ? ql::test::mirroredStart(leftToRight, rightToLeft) : ql::test::mirrored(leftToRight, rightToLeft),
            qPrintable(
                u"%1 %2 | %3 %4"_s.arg(leftToRight.left).arg(leftToRight.right).arg(rightToLeft.left).arg(rightToLeft.right)));
    }

    /// A card's title and body begin at the window's start side: in a mirrored window at the right
    /// whatever the text's own direction, otherwise where the text's direction puts them.
    void cardTextsStartAtTheWindowsStart_data()
    {
        // The two English rows with a Latin and an Arabic title show the other half of the rule:
        // without mirroring the text's own direction decides, left for the one and right for the
        // other.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("alignment");
        QTest::newRow("Latin title in Arabic") << u"ar"_s << QByteArray("Reply wanted") << u"cardTitle"_s << int(Qt::AlignRight);
        QTest::newRow("Latin body in Arabic") << u"ar"_s << QByteArray("Reply wanted") << u"cardBody"_s << int(Qt::AlignRight);
        QTest::newRow("Arabic title in Arabic")
            << u"ar"_s << QByteArray("\u062a\u0646\u0628\u064a\u0647") << u"cardTitle"_s << int(Qt::AlignRight);
        QTest::newRow("Latin title in English")
            << QString() << QByteArray("Reply wanted") << u"cardTitle"_s << int(Qt::AlignLeft);
        QTest::newRow("Arabic title in English")
            << QString() << QByteArray("\u062a\u0646\u0628\u064a\u0647") << u"cardTitle"_s << int(Qt::AlignRight);
        QTest::newRow("alert page: Latin title in Arabic")
            << u"ar"_s << QByteArray("Reply wanted") << u"alertTitle"_s << int(Qt::AlignRight);
        QTest::newRow("alert page: Latin body in Arabic")
            << u"ar"_s << QByteArray("Reply wanted") << u"plainBody"_s << int(Qt::AlignRight);
        QTest::newRow("alert page: Latin title in English")
            << QString() << QByteArray("Reply wanted") << u"alertTitle"_s << int(Qt::AlignLeft);
    }
    void cardTextsStartAtTheWindowsStart()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, title);
        QFETCH(QString, control);
        QFETCH(int, alignment);
        answerInbox({alertJson("m1", title, false)});
        showPage(1200);
        QVERIFY(ql::test::mirrorLikeTheProgram(*m_engine, *m_window));
        m_localization->switchLocale(locale);
        // The guard resets the language on every way out, also when a check returns early.
        const auto english = qScopeGuard([this] { m_localization->switchLocale(QString()); });
        run(inbox()->refreshMessages());
        // Names that begin with "card" are found in the list. The others belong to the alert page,
        // so the alert has to be answered for and opened first.
        if (!control.startsWith(u"card"_s)) {
            m_server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, alertJson("m1", title, false)));
            QL_TRY_VERIFY(shown(u"card-m1"_s));
            select(u"m1"_s);
            QL_TRY_VERIFY(shown(u"AlertDetailPage"_s));
        }
        QL_TRY_VERIFY(shown(control));
        // The effective alignment includes mirroring; the plain horizontalAlignment would still
        // give the value that was set.
        QCOMPARE(item(control)->property("effectiveHorizontalAlignment").toInt(), alignment);
    }

    /// The conference button dials the access number as a tel address without the blanks people write
    /// in numbers; a number that makes no address dials nothing and the program goes on.
    void conferenceButtonDials_data()
    {
        // The last row has an invalid percent sequence, so no valid address comes out of it and
        // the list of launches stays empty.
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QStringList>("launched");
        QTest::newRow("blanks") << QByteArray("+1 555 0101") << QStringList {u"tel:+15550101"_s};
        QTest::newRow("a tel address with blanks") << QByteArray("tel:+44 20 7946 0100") << QStringList {u"tel:+442079460100"_s};
        QTest::newRow("no address") << QByteArray("tel:%zz") << QStringList {};
    }
    void conferenceButtonDials()
    {
        QFETCH(QByteArray, number);
        QFETCH(QStringList, launched);
        // Stands in for the real launcher: it notes the address and reports success, so nothing is
        // opened on the computer running the test.
        class Recording final : public ql::ui::UrlLauncher {
        public:
            bool launch(const QUrl& url) override
            {
                urls << url.toString();
                return true;
            }
            QStringList urls;
        } launcher;
        ql::ui::UrlLauncher::setInstance(&launcher);
        // Declared after the launcher, so it runs before the launcher is destroyed and no pointer
        // to a local object remains.
        const auto restore = qScopeGuard([] { ql::ui::UrlLauncher::setInstance(nullptr); });
        // The number under test goes into accessPhoneNumber, while phoneNumber is always +1 555
        // 0100. The first row expects +15550101, so dialling the wrong field would be noticed.
        const QByteArray alert = alertJson("m1", "Bridge", false,
                                           ",\"conferenceInfo\":{\"phoneNumber\":\"+1 555 0100\",\"accessCode\":\"246810\","
                                           "\"accessPhoneNumber\":\""
                                               + number + "\"}");
        answerInbox({alert});
        m_server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, alert));
        showPage(1200);
        run(inbox()->refreshMessages());
        select(u"m1"_s);
        QL_TRY_VERIFY(shown(u"conferenceButton"_s));
        // The signal is raised directly. The launch happens while it is handled, so the list can
        // be compared at once.
        QVERIFY(QMetaObject::invokeMethod(item(u"conferenceButton"_s), "clicked"));
        QCOMPARE(launcher.urls, launched);
        // For the number without an address this shows that the page is still there afterwards.
        QVERIFY(shown(u"AlertDetailPage"_s));
    }

    void incidentPageShowsItsValues()
    {
        answerInbox({alertJson("m1", "First", true, kIncident)});
        showPage(1200);
        run(inbox()->refreshMessages());
        select(u"m1"_s, true);
        QL_TRY_VERIFY(shown(u"durationValue"_s));
        // Opening the page once asks the server for the incident once.
        QCOMPARE(requestsTo("GET", "/api/v2/incidents/1234"), 1);
        // The server sends 93784 seconds: 86400 + 7200 + 180 + 4, which is 1 day, 2 hours, 3
        // minutes and 4 seconds.
        QCOMPARE(item(u"durationValue"_s)->property("text").toString(), u" : 1d 2h 3m 4s"_s);
        QCOMPARE(item(u"statusValue"_s)->property("text").toString(), u" : Open"_s);
        // This message comes from the incident's own answer; the inbox list holds just m1.
        QVERIFY(shown(u"incidentMessage-i1"_s));
    }

    void screenshots()
    {
        // A normal run of all tests uses the offscreen platform and passes over this one.
        if (qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen"_s)
            QSKIP("screenshots are taken under a display");
        const QString folder = QStringLiteral(QL_BINARY_DIR "/screenshots");
        QVERIFY(QDir().mkpath(folder));
        answerInbox({alertJson("r1", "Weekly safety bulletin", false, kRich + kIncident),
                     alertJson("m2", "Building evacuation", false, ",\"priority\":true"),
                     alertJson("m3", "Shelter in place", true, ",\"ittl\":true")});
        m_server->on("GET", "/api/v2/notifications/messages/r1",
                     Reply::json(200, alertJson("r1", "Weekly safety bulletin", false, kRich + kIncident)));
        // The alert is unread, so opening it sends a PATCH that needs an answer.
        m_server->on("PATCH", "/api/v2/notifications/messages/r1", Reply::json(200, "{\"id\":\"r1\"}"));
        // Two themes by four widths with two pictures each make 16 files, named by page, width and
        // theme.
        for (const bool dark : {false, true}) {
            m_colorScheme->setDark(dark);
            for (const int width : {1200, 900, 649, 440}) {
                showPage(width);
                run(inbox()->refreshMessages());
                // The selection lives in the container and survives the page, so from the second
                // round on r1 would still be open. In the narrow widths it would cover the list
                // that is to be pictured.
                m_fixture->container->notifier(ql::navigation::messageIdProvider)->setState(std::nullopt);
                // grabWindow() needs a window that is really on screen. The short waits after it
                // and after opening the alert give images and transitions time to finish.
                QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), ql::test::patienceMs()));
                QTest::qWait(200);
                const QString theme = dark ? u"dark"_s : u"light"_s;
                QVERIFY(m_window->grabWindow().save(folder + u"/inbox-%1-%2.png"_s.arg(width).arg(theme)));
                select(u"r1"_s);
                QL_TRY_VERIFY(shown(u"richBody"_s));
                QTest::qWait(300);
                QVERIFY(m_window->grabWindow().save(folder + u"/alert-%1-%2.png"_s.arg(width).arg(theme)));
                // Page before window, as in cleanup(), and the pointer is cleared so that
                // cleanup() does not delete the page again. The engine stays until the next
                // showPage() replaces it.
                delete m_page;
                m_page = nullptr;
                m_window.reset();
            }
        }
        // The later users of the shared colour scheme expect the light theme.
        m_colorScheme->setDark(false);
    }
};

#include "tst_inbox_screens.moc"

} // namespace QL_FILE_SCOPE

// "screenshots" needs a display: without one the run is skipped (77).
int main(int argc, char** argv)
{
    // Qt Test takes names of test functions as arguments, so the last one tells whether this run
    // is for the pictures.
    const bool screenshots = argc > 1 && qstrcmp(argv[argc - 1], "screenshots") == 0;
    // Decided before the application object is made, since creating it without a display would end
    // the program with an error and not with the code for skipped.
    if (screenshots && qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QGuiApplication app(argc, argv);
    // Made after the application and destroyed before it, as the engine, window and other Qt
    // objects it holds need the application to exist.
    QL_FILE_SCOPE::TestInboxScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
