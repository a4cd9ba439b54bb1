// The chat screens' shared components: the avatar's text (initials, "D/U" by language), the choice of
// error content for a failure, and in a real QML engine (offscreen) over the chat engine: the avatar with
// its away dot (cached, fetched, changed live), the fitted initials in the chat theme's style, and the
// loading / error-with-retry / content switch of QLDefaultWhen.

#include "sm_screens_fixture.h"

#include "kit/patience.h"
#include "ql_localization/locale_id.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_secure_messaging/components/ql_generic_error.h"
#include "ql_secure_messaging/components/ql_user_avatar.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

#include <QJSValue>

#include <stdexcept>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::rest::HttpFailure;
using ql::rest::HttpFailureKind;
using ql::test::SmScreens;

namespace {

// Everyone made here is an active "Lee", so the initials depend on the first name alone. The away
// text is set only together with the away flag.
rest::QLContact awayContact(const QString& id, const QString& first, bool away)
{
    return rest::QLContact {rest::QLContactDto {id, first, u"Lee"_s, {}, true}, u"123"_s, true,
                            away ? std::optional(u"Out today"_s) : std::nullopt, away};
}

// A status of 0 means the server never answered: the failure then carries no response, as with a
// connection error or a time-out. Any other status adds a response for the same request.
HttpFailure httpFailure(HttpFailureKind kind, int status = 0)
{
    rest::RequestOptions request;
    request.path = u"/secure-chats/chats"_s;
    std::optional<rest::Response> response;
    if (status) {
        response = rest::Response {};
        response->request = request;
        response->statusCode = status;
    }
    return HttpFailure(request, kind, response);
}

/// The avatar QML of one person (`userId` "" when none), with the chat module imported.
QString avatarQml(const QString& userId, const QString& first, const QString& last, bool active, int radius)
{
    // The first arg call fills the four text places in one pass and the second fills the radius.
    // The values go into the QML source unescaped, so the names passed in must contain no quotes,
    // backslashes or percent markers.
    return u"QLUserAvatar { objectName: \"avatar\"; userId: \"%1\"; firstName: \"%2\"; lastName: \"%3\"; "
           "active: %4; radius: %5 }"_s.arg(userId, first, last, active ? u"true"_s : u"false"_s)
               .arg(radius);
}

} // namespace

// The tests of plain functions never call screens(), so they run without building the QML fixture;
// the others build it on first use and lose it in cleanup.
class TestSmComponents : public QObject {
    Q_OBJECT

    std::unique_ptr<SmScreens> m_screens;

    // Creates the fixture on the first call within a test and returns the same one afterwards. The
    // two contacts are cached before any avatar is shown: 77 is away, 78 is not, and any other id
    // is unknown to the cache.
    SmScreens& screens()
    {
        if (!m_screens) {
            m_screens = std::make_unique<SmScreens>();
            test::run(m_screens->chat->cache()->saveContacts(
                {awayContact(u"77"_s, u"Ann"_s, true), awayContact(u"78"_s, u"Bo"_s, false)}));
        }
        return *m_screens;
    }

    // An avatar or dot that cannot be found counts as not shown. isVisible also takes the parents
    // into account, so a dot inside a hidden item is not shown either.
    bool dotShown(const QString& avatarName = u"avatar"_s)
    {
        QQuickItem* avatar = screens().item(avatarName);
        QQuickItem* dot = avatar ? test::firstNamed(avatar, u"avatarAwayIndicator"_s) : nullptr;
        return dot && dot->isVisible();
    }

private slots:
    void cleanup() { m_screens.reset(); }

    // The names are optional so that rows can tell a missing name from an empty one. The two are
    // expected to give the same text.
    void avatarText_data()
    {
        QTest::addColumn<std::optional<QString>>("first");
        QTest::addColumn<std::optional<QString>>("last");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        const std::optional<QString> none;
        QTest::newRow("both names") << std::optional(u"ann"_s) << std::optional(u"lee"_s) << true << u"en"_s << u"AL"_s;
        QTest::newRow("last name only") << none << std::optional(u"Lee"_s) << true << u"en"_s << u"L"_s;
        // U+10428 (outside the BMP) upper-cases to U+10400: both halves of the pair stay together.
        QTest::newRow("letter outside the BMP")
            << std::optional(u"\U00010428ora"_s) << std::optional(u"lee"_s) << true << u"en"_s << u"\U00010400L"_s;
        // The letter and its combining accent form one visible character. Taking only the first
        // code point would give "EZ" and lose the accent.
        QTest::newRow("accent as a second code point")
            << std::optional(u"e\u0301mile"_s) << std::optional(u"zola"_s) << true << u"en"_s << u"E\u0301Z"_s;
        // Controls and other characters that draw nothing are no letters.
        QTest::newRow("override before the first name")
            << std::optional(u"\u202EDana"_s) << std::optional(u"Second\u2067"_s) << true << u"en"_s << u"DS"_s;
        // Several invisible characters in a row have to be skipped, not just the first, and in the
        // last name as well as in the first.
        QTest::newRow("marks, isolates and joiners before both names")
            << std::optional(u"\u200F\u2067\u200Ddana"_s) << std::optional(u"\u2069\u200B\u00ADsecond"_s) << true << u"en"_s
            << u"DS"_s;
        // U+0600 forms one grapheme cluster with the letter after it. Skipping that whole cluster
        // would lose the D, and keeping it whole would show the sign, so the sign has to be
        // removed on its own.
        QTest::newRow("number sign, a format character that joins the next letter")
            << std::optional(u"\u0600dana"_s) << none << true << u"en"_s << u"D"_s;
        // Names made up of nothing but invisible characters are treated like missing ones, so an
        // inactive person falls back to the deactivated text.
        QTest::newRow("only controls, inactive")
            << std::optional(u"\u202E\u2066"_s) << std::optional(u"\u2069"_s) << false << u"en"_s << u"D/U"_s;
        QTest::newRow("no names, inactive") << none << none << false << u"en"_s << u"D/U"_s;
        QTest::newRow("no names, inactive, Arabic") << none << none << false << u"ar"_s << u"\u062F/\u0623"_s;
        QTest::newRow("empty names, inactive")
            << std::optional(QString()) << std::optional(QString()) << false << u"en"_s << u"D/U"_s;
        // The deactivated text is only a fallback: an inactive person who has names keeps the
        // initials.
        QTest::newRow("names, inactive") << std::optional(u"Ann"_s) << std::optional(u"Lee"_s) << false << u"en"_s << u"AL"_s;
        // The counterpart for an active person: without names there is no fallback and the text is
        // empty. avatarAwayDot relies on the same rule for its last row.
        QTest::newRow("no names, active") << none << none << true << u"en"_s << QString();
    }
    void avatarText()
    {
        QFETCH(std::optional<QString>, first);
        QFETCH(std::optional<QString>, last);
        QFETCH(bool, active);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        sm::ChatUser user;
        user.id = u"5"_s;
        user.firstName = first;
        user.lastName = last;
        user.metadata.isActive = active;
        const auto texts = lookupQLChatL10n(LocaleId::parse(locale));
        QCOMPARE(sm::userAvatarText(user, *texts), text);
    }

    // The failures are stored as exception pointers, so that one column can hold unrelated
    // exception types, including one from the standard library.
    void errorKind_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("kind");
        QTest::newRow("not connected") << std::make_exception_ptr(rest::NotConnectedException(u"Network not available"_s, -1))
                                       << u"noConnectivity"_s;
        QTest::newRow("connection error") << std::make_exception_ptr(httpFailure(HttpFailureKind::connectionError))
                                          << u"noConnectivity"_s;
        // The chat list's own not-connected failure, as the factory makes it from a connection error.
        std::exception_ptr mapped;
        // The factory returns the failure through its base type. Raising and catching it keeps the
        // real type in the pointer, whereas make_exception_ptr on the dereferenced result would
        // copy only the base part.
        try {
            rest::QLAppException::create(httpFailure(HttpFailureKind::connectionError))->raise();
        } catch (...) {
            mapped = std::current_exception();
        }
        QTest::newRow("mapped connection error") << mapped << u"noConnectivity"_s;
        QTest::newRow("500") << std::make_exception_ptr(httpFailure(HttpFailureKind::badResponse, 500)) << u"tryAgain"_s;
        QTest::newRow("server error code") << std::make_exception_ptr(rest::QLApiException(u"Server error"_s, 500))
                                           << u"tryAgain"_s;
        // Time-outs count as "try again" and not as a lack of connectivity, although no response
        // arrived in either case.
        QTest::newRow("connection time-out")
            << std::make_exception_ptr(httpFailure(HttpFailureKind::connectionTimeout)) << u"tryAgain"_s;
        QTest::newRow("receive time-out") << std::make_exception_ptr(httpFailure(HttpFailureKind::receiveTimeout))
                                          << u"tryAgain"_s;
        QTest::newRow("any other failure") << std::make_exception_ptr(std::runtime_error("boom")) << u"tryAgain"_s;
        // A null pointer stands for no failure at all and gives an empty kind, which is how the
        // view knows that it has no error to show.
        QTest::newRow("no failure") << std::exception_ptr() << QString();
    }
    // Checks that three functions agree on each row: the kind's name, the yes-or-no question about
    // the connection, and the state handed to the view. The state must carry the same kind and
    // must not be loading, for a failure and for a value alike.
    void errorKind()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, kind);
        QCOMPARE(sm::genericErrorKindName(failure), kind);
        QCOMPARE(sm::isConnectionProblem(failure), kind == u"noConnectivity"_s);
        const auto state =
            failure ? sm::asyncViewState(AsyncValue<int>::error(failure)) : sm::asyncViewState(AsyncValue<int>::data(1));
        QCOMPARE(state.errorKind, kind);
        QVERIFY(!state.loading);
    }

    /// The dot shows for an away person with text in the circle; never for an empty id or without text.
    void avatarAwayDot_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dot");
        QTest::newRow("away contact") << u"77"_s << u"Ann"_s << true << u"AL"_s << true;
        QTest::newRow("contact not away") << u"78"_s << u"Bo"_s << true << u"BL"_s << false;
        QTest::newRow("no id") << QString() << u"Ann"_s << true << u"AL"_s << false;
        // The deactivated text counts as text in the circle, so an away person without names still
        // gets the dot when inactive.
        QTest::newRow("away, inactive without names") << u"77"_s << QString() << false << u"D/U"_s << true;
        // The same away person, but active: the circle is empty, and with no text there is no dot.
        QTest::newRow("away, active without names") << u"77"_s << QString() << true << QString() << false;
    }
    void avatarAwayDot()
    {
        QFETCH(QString, userId);
        QFETCH(QString, first);
        QFETCH(bool, active);
        QFETCH(QString, text);
        QFETCH(bool, dot);
        // Without names the last name goes too.
        QVERIFY(screens().showQml(avatarQml(userId, first, first.isEmpty() ? QString() : u"Lee"_s, active, 14)));
        QQuickItem* avatar = screens().item(u"avatar"_s);
        QCOMPARE(avatar->property("text").toString(), text);
        QCOMPARE(test::firstNamed(avatar, u"avatarText"_s)->isVisible(), !text.isEmpty());
        // The dot is waited for, while the text is compared at once: the text comes from the
        // item's own properties, the dot from the person's status.
        QL_TRY_COMPARE(dotShown(), dot);
        // The radius is 14, so the circle is 28 wide.
        QCOMPARE(test::firstNamed(avatar, u"avatarCircle"_s)->width(), 28.0);
    }

    /// The dot follows the person's away status as it changes; a person the server does not know has none.
    void awayDotFollowsStatus()
    {
        // Contact 78 starts as not away, so the first dot can only come from the change made
        // below. The stranger's id is not in the cache.
        SmScreens& s = screens();
        QVERIFY(s.showQml(
            avatarQml(u"78"_s, u"Bo"_s, u"Lee"_s, true, 14)
            + u"\nQLUserAvatar { objectName: \"stranger\"; y: 60; userId: \"4040\"; firstName: \"Cy\"; active: true }"_s));
        QVERIFY(!dotShown());
        // The status is changed on the family member that belongs to this person's id. The dot is
        // checked right afterwards without waiting, so the avatar has to follow the change
        // immediately.
        s.container().notifier(sm::QLSMUserAwayStateFamily(u"78"_s))->setStatus({true, u"Back at 3"_s});
        QVERIFY(dotShown());
        s.container().notifier(sm::QLSMUserAwayStateFamily(u"78"_s))->setStatus({false, std::nullopt});
        QVERIFY(!dotShown());
        // The stranger's status is asked of the server, which does not answer it with a contact.
        QL_TRY_VERIFY(!s.container().read(sm::QLSMUserAwayStateFamily(u"4040"_s)).isLoading());
        // Checked only after the status has stopped loading; before that, a missing dot would
        // merely mean that no answer had come yet.
        QVERIFY(!dotShown(u"stranger"_s));
    }

    /// The initials fill the circle less 5 all round, in the chat theme's avatar colour and weight 800.
    void avatarTextFitsAndFollowsTheme_data()
    {
        QTest::addColumn<int>("radius");
        QTest::newRow("radius 12") << 12;
        QTest::newRow("radius 14") << 14;
        QTest::newRow("radius 26") << 26;
    }
    void avatarTextFitsAndFollowsTheme()
    {
        QFETCH(int, radius);
        SmScreens& s = screens();
        QVERIFY(s.showQml(avatarQml(u"78"_s, u"Bo"_s, u"Lee"_s, true, radius)));
        QQuickItem* text = test::firstNamed(s.item(u"avatar"_s), u"avatarText"_s);
        const qreal box = 2 * radius - 10;
        // The text is laid out at its natural size and then scaled, so the size on screen is the
        // implicit size times the scale.
        const qreal shownWidth = text->implicitWidth() * text->scale();
        const qreal shownHeight = text->implicitHeight() * text->scale();
        // Neither side may exceed the box, with half a pixel allowed for rounding. For radius 14
        // the limit is 18.5.
        QVERIFY2(shownWidth <= box + 0.5 && shownHeight <= box + 0.5, qPrintable(u"%1 x %2"_s.arg(shownWidth).arg(shownHeight)));
        // At least one side has to reach the box. Without this check, text scaled far too small
        // would pass the one above.
        QVERIFY(qAbs(shownWidth - box) < 0.5 || qAbs(shownHeight - box) < 0.5);
        QCOMPARE(text->property("font").value<QFont>().weight(), 800);
        QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::white));
        // The theme is changed while the avatar is on screen, and the same text item is read
        // again, so the colour has to be bound to the theme and not set once at creation.
        test::run(s.theme.theme.setTheme(ui::ThemeMode::Dark));
        QCOMPARE(text->property("color").value<QColor>(), QColor::fromRgba(0xFF0A0D14));
    }

    /// The deactivated text follows the language.
    void avatarFollowsLanguage()
    {
        SmScreens& s = screens();
        // No names and inactive, the one combination whose text comes from the translations;
        // initials would not change with the language.
        QVERIFY(s.showQml(avatarQml(QString(), QString(), QString(), false, 14)));
        QCOMPARE(s.item(u"avatar"_s)->property("text").toString(), u"D/U"_s);
        // The avatar is not shown anew after the switch, so its text has to be updated in place.
        s.theme.localization.switchLocale(u"ar"_s);
        QCOMPARE(s.item(u"avatar"_s)->property("text").toString(), u"\u062F/\u0623"_s);
        s.theme.localization.switchLocale(QString());
    }

    // Exactly one of the three views may show. While loading there is no text at all, and the
    // content's text appears only in the row that has neither loading nor an error kind.
    void defaultWhen_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("errorKind");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("loading") << true << QString() << QStringList();
        QTest::newRow("no connectivity") << false << u"noConnectivity"_s
                                         << QStringList {u"No Internet Connection"_s,
                                                         u"Please check your network connectivity."_s, u"Retry"_s};
        QTest::newRow("other failure") << false << u"tryAgain"_s
                                       << QStringList {u"Something went wrong"_s, u"An error occurred. Please try again."_s,
                                                       u"Retry"_s};
        QTest::newRow("value") << false << QString() << QStringList {u"the content"_s};
    }
    void defaultWhen()
    {
        QFETCH(bool, loading);
        QFETCH(QString, errorKind);
        QFETCH(QStringList, texts);
        SmScreens& s = screens();
        // The Text inside the braces is the content that the component switches on and off; the
        // loading flag and error kind are the inputs that decide.
        QVERIFY(s.showQml(u"QLDefaultWhen { objectName: \"view\"; anchors.fill: parent; loading: %1; errorKind: \"%2\"\n"
                          "Text { text: \"the content\" } }"_s.arg(loading ? u"true"_s : u"false"_s, errorKind)));
        QQuickItem* view = s.item(u"view"_s);
        QQuickItem* spinner = test::firstNamed(view, u"defaultWhenProgress"_s);
        QCOMPARE(spinner->isVisible(), loading);
        // The size is checked in every row, so the spinner has to keep its 44 by 44 even while it
        // is hidden.
        QCOMPARE(spinner->width(), 44.0);
        QCOMPARE(spinner->height(), 44.0);
        // The whole list is compared, so the test also fails if the content stays visible beneath
        // the spinner or an error view.
        QCOMPARE(test::visibleTexts(view), texts);
    }

    /// Retry on the connectivity view shows its progress until the retry's promise settles; the other
    /// view's button starts the retry at every press.
    void retry_data()
    {
        QTest::addColumn<QString>("errorKind");
        QTest::addColumn<bool>("waits");
        QTest::newRow("no connectivity") << u"noConnectivity"_s << true;
        QTest::newRow("other failure") << u"tryAgain"_s << false;
    }
    // Three presses trace the difference. On the connectivity view the count goes 1, 1, 2, since
    // the second press falls into the running retry; on the other view it goes 1, 2, 3.
    void retry()
    {
        QFETCH(QString, errorKind);
        QFETCH(bool, waits);
        SmScreens& s = screens();
        // The retry function counts its calls and stores the promise's resolve function in a
        // property, so the test itself decides when the retry ends. Each call overwrites the
        // stored function, so settling always ends the latest one.
        QVERIFY(s.showQml(
            u"QLDefaultWhen { id: view; objectName: \"view\"; anchors.fill: parent; errorKind: \"%1\"\n"
            "property int retries: 0\nproperty var settle: null\n"
            "retry: function () { view.retries++; return new Promise(function (resolve) { view.settle = resolve }) } }"_s.arg(
                errorKind)));
        QQuickItem* view = s.item(u"view"_s);
        // More than one item can bear this name, since each error view may have its own button.
        // The visible one belongs to the view on show.
        QList<QQuickItem*> buttons;
        test::collectNamed(view, u"retryButton"_s, buttons);
        QQuickItem* button = nullptr;
        for (QQuickItem* candidate : buttons)
            if (candidate->isVisible())
                button = candidate;
        QVERIFY(button);
        s.settle();
        test::clickCentre(button);
        QL_TRY_COMPARE(view->property("retries").toInt(), 1);
        QCOMPARE(button->property("busy").toBool(), waits);
        test::clickCentre(button);
        // A count that should stay at 1 cannot be waited for. Handling the pending events first
        // gives a wrongly accepted press the chance to show up in the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(view->property("retries").toInt(), waits ? 1 : 2);
        // Resolves the promise of the latest retry. On the connectivity view this ends the busy
        // state and lets the button accept a press again; the other view's button was never busy.
        view->property("settle").value<QJSValue>().call();
        QL_TRY_VERIFY(!button->property("busy").toBool());
        test::clickCentre(button);
        QL_TRY_COMPARE(view->property("retries").toInt(), waits ? 2 : 3);
    }
};

#include "tst_sm_components.moc"

} // namespace QL_FILE_SCOPE

// Items of Qt Quick need a GUI application, so the full main is used here and not the guiless one.
QTEST_MAIN(QL_FILE_SCOPE::TestSmComponents)
