// The custom form pages in a real QML engine over the safety run, made from the route table's page
// and properties as the routed app makes them: the counter and the one button, Next and swiping
// following validity, an unsupported item, the empty template's dialog, the exit dialog, a failed and
// a successful submission, the date field (run with TZ=America/Bogota) and the confirmation page.
// With QL_CUSTOM_FORM_SCREENSHOTS naming a folder, the screenshots slot saves the pages in light and
// dark (under Xvfb).

#include "safety_pages.h"

#include "kernel/bidi_text.h"
#include "kit/patience.h"
#include "router/route_table.h"
#include "ui/mobile/safety/custom_form_input.h"
#include "ui/mobile/safety/custom_form_model.h"
#include "ui/mobile/safety/safety_actions.h"

#include <QQuickItem>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::rest::QLCustomButton;
using ql::rest::QLFormItem;
using ql::test::Reply;
using ql::test::SafetyRun;

namespace {

const QString kFormPath = u"/api/v2/contacts/custom-forms"_s;

QLFormItem pageItem(qint64 id, const QString& name, const QString& type, bool required = false, QStringList options = {},
                    QStringList defaults = {}, std::optional<qint64> maxLength = std::nullopt)
{
    QLFormItem item;
    item.id = id;
    item.name = name;
    item.type = type;
    item.isRequired = required;
    for (const QString& text : options) {
        ql::rest::QLVariableOption option;
        option.text = text;
        option.value = text.toLower();
        item.variableOptions.append(option);
    }
    item.defaultValues = defaults;
    item.maxLength = maxLength;
    return item;
}

QLCustomButton pageButton(std::optional<QList<QLFormItem>> items, const QStringList& actions = {}, const QString& content = {})
{
    QLCustomButton button = ql::test::safetyButton(12, u"Incident report"_s, u"CustomForm"_s, actions);
    ql::rest::QLAction trigger = ql::test::safetyAction(u"triggerIncident"_s);
    if (items) {
        ql::rest::QLIncidentTemplate incident;
        incident.id = 345;
        incident.formItems = *items;
        trigger.incidentTemplate = incident;
    }
    button.actions.prepend(trigger);
    if (!content.isEmpty()) {
        ql::rest::QLAction show = ql::test::safetyAction(u"showContent"_s);
        show.text = content;
        button.actions.append(show);
    }
    return button;
}

} // namespace

class TestCustomFormPage : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    std::unique_ptr<ql::test::QmlTestTheme> m_texts;
    std::unique_ptr<SafetyRun> m_run;
    ql::test::SafetyPageStage m_stage;

    void startRun()
    {
        m_run = std::make_unique<SafetyRun>();
        m_run->server.on("POST", kFormPath.toUtf8(), Reply::json(200, "\"ok\""));
        m_stage.start(*m_run, QSize(480, 720));
        // Pages follow the router as the routed app's stack view does: the top page is made anew on a
        // push, and a pop takes the top page away.
        const auto formPage = [](const QString& url) { return url.startsWith(u"qrc:/qt/qml/Quillorane/Safety/CustomForm"_s); };
        m_stage.follow(*m_run->router, formPage, true);
    }

    /// Opens the form of `button` the way its safety button does, on a shown window.
    QQuickItem* openForm(const QLCustomButton& button)
    {
        ql::test::run(m_run->container().read(ql::safety::safetyActionsProvider)->performAction(button));
        if (m_stage.pages.isEmpty() || !m_stage.pages.last())
            return nullptr;
        m_stage.show();
        QCoreApplication::processEvents();
        return m_stage.pages.last();
    }

    static QQuickItem* child(QQuickItem* from, const QString& name)
    {
        QList<QQuickItem*> found;
        ql::test::collectNamed(from, name, found);
        for (QQuickItem* item : found)
            if (item->isVisible())
                return item;
        return found.isEmpty() ? nullptr : found.first();
    }

    /// The named item on the current page of the form's swipe view.
    static QQuickItem* onCurrentPage(QQuickItem* page, const QString& name)
    {
        QQuickItem* swipe = child(page, u"customFormSwipe"_s);
        auto* current = swipe->property("currentItem").value<QQuickItem*>();
        return current ? child(current, name) : nullptr;
    }

    static ql::safety::CustomFormModel* form(QQuickItem* page)
    {
        return qobject_cast<ql::safety::CustomFormModel*>(page->property("form").value<QObject*>());
    }

    /// The counter as shown, which must stand isolated left to right.
    static QString counter(QQuickItem* page)
    {
        const QString shown = child(page, u"customFormCounter"_s)->property("text").toString();
        if (shown.size() < 2 || shown.front() != QChar(0x2066) || shown.back() != QChar(0x2069))
            return u"not isolated: "_s + shown;
        return shown.mid(1, shown.size() - 2);
    }
    static QQuickItem* actionButton(QQuickItem* page) { return child(page, u"customFormButton"_s); }
    static bool swipeOn(QQuickItem* page) { return child(page, u"customFormSwipe"_s)->property("interactive").toBool(); }
    static int pageIndex(QQuickItem* page) { return child(page, u"customFormSwipe"_s)->property("currentIndex").toInt(); }

    static void press(QQuickItem* button)
    {
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        ql::test::callPressAction(button);
    }

    static void type(QQuickItem* page, const QString& text)
    {
        QQuickItem* field = onCurrentPage(page, u"customFormTextField"_s);
        QVERIFY(field);
        field->setProperty("text", text);
    }

    QStringList stack() const { return m_run->stack(); }
    QList<ql::test::RecordedRequest> posts() const { return m_run->requestsTo("POST", kFormPath); }

private slots:
    void initTestCase() { m_texts = ql::test::startSafetyScreens(m_sink); }

    void cleanup()
    {
        m_stage.stop();
        m_run.reset();
    }

    /// The route table builds the form's page with its button; one item: "1/1" and Submit at once.
    void oneItemForm()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(QList<QLFormItem> {pageItem(1, u"What happened"_s, u"Textbox"_s)}));
        QVERIFY(page);
        QCOMPARE(m_run->router->topPage(), QString::fromLatin1(ql::router::kCustomFormPage));
        QCOMPARE(stack(), (QStringList {u"/home"_s, u"/safety/customForm"_s}));
        QCOMPARE(counter(page), u"1/1"_s);
        QCOMPARE(actionButton(page)->property("text").toString(), u"Submit"_s);
        QVERIFY(actionButton(page)->isEnabled());
        QVERIFY(ql::test::visibleTexts(page).contains(u"Custom Form"_s));
        QVERIFY(ql::test::visibleTexts(page).contains(u"USE TEXT AREA BELOW"_s));
    }

    /// A required text filled, then emptied: Next and swiping follow; Next moves to "2/2".
    void requiredTextGatesNext()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(
            QList<QLFormItem> {pageItem(1, u"What happened"_s, u"Textarea"_s, true), pageItem(2, u"Where"_s, u"Textbox"_s)}));
        QVERIFY(page);
        QCOMPARE(counter(page), u"1/2"_s);
        QCOMPARE(actionButton(page)->property("text").toString(), u"Next"_s);
        QVERIFY(!actionButton(page)->isEnabled());
        QVERIFY(!swipeOn(page));
        QList<QQuickItem*> labels;
        ql::test::collectNamed(page, u"customFormItemLabel"_s, labels);
        QCOMPARE(labels.size(), 2);
        QVERIFY(labels.at(0)->property("text").toString().endsWith(u"\">* </font>What happened"_s));
        QCOMPARE(labels.at(1)->property("text").toString(), u"Where"_s);
        type(page, u"Smoke in the hall"_s);
        QVERIFY(actionButton(page)->isEnabled());
        QVERIFY(swipeOn(page));
        type(page, QString());
        QVERIFY(!actionButton(page)->isEnabled());
        QVERIFY(!swipeOn(page));
        type(page, u"Smoke"_s);
        press(actionButton(page));
        QL_TRY_COMPARE(pageIndex(page), 1);
        QCOMPARE(counter(page), u"2/2"_s);
        QCOMPARE(actionButton(page)->property("text").toString(), u"Submit"_s);
    }

    /// Typed with the keyboard: Tab leaves the text for the next item of the page instead of typing a tab,
    /// Shift+Tab comes back, and the answer keeps what was typed.
    void tabLeavesTheTextField()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(QList<QLFormItem> {pageItem(1, u"What happened"_s, u"Textarea"_s)}));
        QVERIFY(page);
        QQuickItem* field = onCurrentPage(page, u"customFormTextField"_s);
        QVERIFY(field);
        QQuickWindow* window = m_stage.window.get();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
        field->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(field->hasActiveFocus());
        for (const char c : QByteArrayLiteral("Smoke"))
            if (c)
                QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(field->property("text").toString(), u"Smoke"_s);
        QVERIFY(!field->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), u"Smoke"_s);
    }

    /// By keyboard alone: each page of the form gives its first control the keyboard when it opens (the
    /// text field, the first check box, the first choice, the date), and every check box and choice shows
    /// the focus ring while it has the keyboard, so Space toggles a box the member sees.
    void keyboardAlone()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(QList<QLFormItem> {
            pageItem(1, u"What happened"_s, u"Textbox"_s, true),
            pageItem(2, u"Who was involved?"_s, u"Multiple"_s, true, {u"Staff"_s, u"Visitor"_s}),
            pageItem(3, u"Where"_s, u"Single"_s, false, {u"Inside"_s, u"Outside"_s}), pageItem(4, u"When"_s, u"Date"_s)}));
        QVERIFY(page);
        QQuickWindow* window = m_stage.window.get();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
        const auto ringShown = [](QQuickItem* control) {
            QQuickItem* ring = child(control, u"focusRing"_s);
            return ring && ring->isVisible();
        };

        QL_TRY_COMPARE(window->activeFocusItem(), onCurrentPage(page, u"customFormTextField"_s));
        for (const char c : QByteArrayLiteral("Smoke"))
            if (c)
                QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), actionButton(page));
        QTest::keyClick(window, Qt::Key_Space);
        QL_TRY_COMPARE(pageIndex(page), 1);

        QList<QQuickItem*> boxes;
        ql::test::collectNamed(page, u"customFormCheck"_s, boxes);
        QCOMPARE(boxes.size(), 2);
        QL_TRY_COMPARE(window->activeFocusItem(), boxes.at(0));
        QVERIFY(ringShown(boxes.at(0)));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(boxes.at(0)->property("checked").toBool());
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), boxes.at(1));
        QVERIFY(ringShown(boxes.at(1)));
        QVERIFY(!ringShown(boxes.at(0)));
        press(actionButton(page));
        QL_TRY_COMPARE(pageIndex(page), 2);

        QQuickItem* choice = window->activeFocusItem();
        QL_TRY_VERIFY((choice = window->activeFocusItem()) && choice->property("value").toString() == u"Inside"_s);
        QVERIFY(ringShown(choice));
        press(actionButton(page));
        QL_TRY_COMPARE(pageIndex(page), 3);

        QQuickItem* date = onCurrentPage(page, u"customFormDateField"_s);
        QVERIFY(date);
        QL_TRY_VERIFY(window->activeFocusItem() && date->isAncestorOf(window->activeFocusItem()));

        // The exit dialog's Cancel gives the keyboard back to the page.
        QCOMPARE(ql::test::run(m_run->router->pop()), false);
        QQuickItem* dialog = nullptr;
        QL_TRY_VERIFY((dialog = child(window->contentItem(), u"customFormExitDialog"_s)) != nullptr);
        dialog->property("secondaryAction").value<QJSValue>().call();
        QL_TRY_VERIFY(!child(window->contentItem(), u"customFormExitDialog"_s));
        QL_TRY_VERIFY(window->activeFocusItem() && date->isAncestorOf(window->activeFocusItem()));
        const auto input = m_run->container().notifier(ql::safety::inputCustomFormNotifierProvider);
        QCOMPARE(input->getValue(1).values, (QList<QString> {u"Smoke"_s}));
        QCOMPARE(input->getValue(2).values, (QList<QString> {u"Staff"_s}));
    }

    /// From the back button Tab goes straight to the page's field, on the first page and after Next: the
    /// pages' container took a Tab stop of its own that showed nothing (the page, not a control, held the focus).
    void tabFromTheBackButtonReachesTheField()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(
            QList<QLFormItem> {pageItem(1, u"What happened"_s, u"Textarea"_s, true), pageItem(2, u"Room"_s, u"Textbox"_s)}));
        QVERIFY(page);
        QQuickWindow* window = m_stage.window.get();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
        QQuickItem* back = child(page, u"appBarBack"_s);
        QVERIFY(back);
        for (int step = 0; step < 2; ++step) {
            back->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem* field = onCurrentPage(page, u"customFormTextField"_s);
            QVERIFY(field);
            QCOMPARE(window->activeFocusItem(), field);
            QTest::keyClick(window, 'A');
            QVERIFY(actionButton(page)->isEnabled());
            // On from the field: the form's button, not a control of a page out of view.
            QTest::keyClick(window, Qt::Key_Tab);
            QCOMPARE(window->activeFocusItem(), actionButton(page));
            if (step == 0) {
                press(actionButton(page));
                QL_TRY_COMPARE(pageIndex(page), 1);
                QCOMPARE(counter(page), u"2/2"_s);
            }
        }
    }

    /// An unsupported item between two others has an empty page that lets the member on; only the
    /// two are sent.
    void unsupportedItemBetweenTwo()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(QList<QLFormItem> {
            pageItem(1, u"What happened"_s, u"Textbox"_s, true), pageItem(2, u"Sign here"_s, u"Signature"_s, true),
            pageItem(3, u"Seen"_s, u"Multiple"_s, false, {u"Fire"_s, u"Smoke"_s}, {u"Smoke"_s})}));
        QVERIFY(page);
        type(page, u"Alarm"_s);
        press(actionButton(page));
        QL_TRY_COMPARE(pageIndex(page), 1);
        QVERIFY(actionButton(page)->isEnabled());
        QVERIFY(!onCurrentPage(page, u"customFormItemLabel"_s)->isVisible());
        press(actionButton(page));
        QL_TRY_COMPARE(pageIndex(page), 2);
        press(actionButton(page));
        QL_TRY_COMPARE(posts().size(), 1);
        QCOMPARE(
            posts().first().body,
            R"({"buttonId":12,"incidentTemplateId":"345","anonymousReport":false,"formItems":[{"id":1,"name":"What happened","values":["Alarm"]},{"id":3,"name":"Seen","values":["Smoke"]}],"location":null,"phoneNumber":""})"_ba);
    }

    /// "Multiple": the default is checked; toggling keeps the order the table gives.
    void multipleChoices()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(
            QList<QLFormItem> {pageItem(1, u"Seen"_s, u"Multiple"_s, true, {u"Fire"_s, u"Smoke"_s, u"Water"_s}, {u"Smoke"_s})}));
        QVERIFY(page);
        QList<QQuickItem*> boxes;
        ql::test::collectNamed(page, u"customFormCheck"_s, boxes);
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes.at(0)->property("checked").toBool(), false);
        QCOMPARE(boxes.at(1)->property("checked").toBool(), true);
        QVERIFY(actionButton(page)->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(boxes.at(2), "toggle"));
        QVERIFY(QMetaObject::invokeMethod(boxes.at(2), "toggled"));
        QVERIFY(QMetaObject::invokeMethod(boxes.at(1), "toggle"));
        QVERIFY(QMetaObject::invokeMethod(boxes.at(1), "toggled"));
        const auto input = m_run->container().notifier(ql::safety::inputCustomFormNotifierProvider);
        QCOMPARE(input->getValue(1).values, (QList<QString> {u"Water"_s}));
        QCOMPARE(boxes.at(1)->property("checked").toBool(), false);
        QCOMPARE(boxes.at(2)->property("checked").toBool(), true);
    }

    /// A "Multiple" default that no option offers is sent, so it is shown checked after the options and
    /// can be unchecked; what is shown is what is sent.
    void multipleDefaultWithoutOption()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(
            QList<QLFormItem> {pageItem(1, u"Seen"_s, u"Multiple"_s, true, {u"Fire"_s, u"Smoke"_s}, {u"Smoke"_s, u"Gas"_s})}));
        QVERIFY(page);
        QList<QQuickItem*> boxes;
        ql::test::collectNamed(page, u"customFormCheck"_s, boxes);
        QCOMPARE(boxes.size(), 3);
        QStringList shown;
        QStringList checked;
        for (QQuickItem* box : std::as_const(boxes)) {
            shown << box->property("text").toString();
            if (box->property("checked").toBool())
                checked << box->property("text").toString();
        }
        QCOMPARE(shown, (QStringList {u"Fire"_s, u"Smoke"_s, u"Gas"_s}));
        const auto input = m_run->container().notifier(ql::safety::inputCustomFormNotifierProvider);
        QCOMPARE(checked, QStringList(input->getValue(1).values));
        QVERIFY(QMetaObject::invokeMethod(boxes.at(2), "toggle"));
        QVERIFY(QMetaObject::invokeMethod(boxes.at(2), "toggled"));
        QCOMPARE(input->getValue(1).values, (QList<QString> {u"Smoke"_s}));
        QCOMPARE(boxes.at(2)->property("checked").toBool(), false);
        press(actionButton(page));
        QL_TRY_COMPARE(posts().size(), 1);
        QVERIFY2(posts().first().body.contains(R"("values":["Smoke"])"), posts().first().body.constData());
    }

    /// "Single" answers the option's text; a text item with a limit of 1 is one line with a counter.
    void singleChoiceAndLimits()
    {
        startRun();
        QQuickItem* page =
            openForm(pageButton(QList<QLFormItem> {pageItem(1, u"Kind"_s, u"Single"_s, true, {u"Fire"_s, u"Flood"_s}),
                                                   pageItem(2, u"Code"_s, u"Textbox"_s, false, {}, {}, 1)}));
        QVERIFY(page);
        QList<QQuickItem*> options;
        ql::test::collectNamed(page, u"customFormOption"_s, options);
        QCOMPARE(options.size(), 2);
        QJSValue choose = options.at(1)->property("changeAction").value<QJSValue>();
        choose.call({QJSValue(u"Flood"_s)});
        const auto input = m_run->container().notifier(ql::safety::inputCustomFormNotifierProvider);
        QCOMPARE(input->getValue(1).values, (QList<QString> {u"Flood"_s}));
        QCOMPARE(options.at(1)->property("selected").toBool(), true);
        press(actionButton(page));
        QL_TRY_COMPARE(pageIndex(page), 1);
        type(page, u"AB\nC"_s);
        QCOMPARE(input->getValue(2).values, (QList<QString> {u"A"_s}));
        QCOMPARE(onCurrentPage(page, u"customFormTextField"_s)->property("text").toString(), u"A"_s);
        QCOMPARE(onCurrentPage(page, u"customFormTextCounter"_s)->property("text").toString(), ql::leftToRight(u"1/1"_s));
    }

    /// The date field: empty while untouched (an untouched date is not sent), its calendar on the
    /// clock's day; the picked day at the clock's time of day, in UTC.
    void dateField()
    {
        startRun();
        m_run->run->clock.setNow(QDateTime(QDate(2024, 3, 15), QTime(23, 30), Qt::LocalTime));
        QQuickItem* page = openForm(pageButton(QList<QLFormItem> {pageItem(1, u"When"_s, u"Date"_s, true)}));
        QVERIFY(page);
        QQuickItem* field = onCurrentPage(page, u"customFormDateField"_s);
        QVERIFY(field);
        // What the field itself works with.
        QObject* typed = field->property("state").value<QObject*>();
        QVERIFY(typed);
        QCOMPARE(typed->property("firstDate").toDate(), QDate(2024, 3, 15).addDays(-3000));
        QCOMPARE(typed->property("lastDate").toDate(), QDate(2024, 3, 15).addDays(3000));
        QVERIFY(!typed->property("initialDate").toDate().isValid());
        QCOMPARE(typed->property("text").toString(), QString());
        QCOMPARE(field->property("field").value<QObject*>()->property("text").toString(), QString());
        QCOMPARE(typed->property("calendarDate").toDate(), QDate(2024, 3, 15));
        QVERIFY(m_run->container().notifier(ql::safety::inputCustomFormNotifierProvider)->validValues().isEmpty());
        QCOMPARE(field->property("pattern").toString(), u"M/d/y"_s);
        QCOMPARE(field->property("label").toString(), u"Date"_s);
        QVERIFY(!actionButton(page)->isEnabled());
        // The calendar opens on the clock's day, also west of Greenwich.
        QVERIFY(QMetaObject::invokeMethod(field, "openDatePicker"));
        QQuickItem* chosenDay = nullptr;
        QL_TRY_VERIFY((chosenDay = child(m_stage.window->contentItem(), u"day15"_s)) != nullptr);
        QVERIFY(chosenDay->property("chosen").toBool());
        QVERIFY(!child(m_stage.window->contentItem(), u"day14"_s)->property("chosen").toBool());
        // Picked in the calendar: the field hands the day to the form.
        QVERIFY(QMetaObject::invokeMethod(typed, "pick", Q_ARG(QDate, QDate(2024, 3, 20))));
        const auto input = m_run->container().notifier(ql::safety::inputCustomFormNotifierProvider);
        QCOMPARE(input->getValue(1).values, (QList<QString> {u"2024-03-21T04:30:00.000Z"_s}));
        QVERIFY(actionButton(page)->isEnabled());
        QCOMPARE(form(page)->initialDate(0), QDate(2024, 3, 20));
        QCOMPARE(typed->property("text").toString(), u"03-20-2024"_s);
    }

    /// Leaving a date field by Tab: an optional date may stay empty (no error, nothing sent); a required
    /// one left empty shows its error. A date typed and then erased is no answer any more, as shown.
    void dateLeftEmpty_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("typedFirst");
        QTest::addColumn<bool>("error");
        QTest::newRow("optional, untouched") << false << false << false;
        QTest::newRow("optional, typed then erased") << false << true << false;
        QTest::newRow("required, untouched") << true << false << true;
        QTest::newRow("required, typed then erased") << true << true << true;
    }
    void dateLeftEmpty()
    {
        QFETCH(bool, required);
        QFETCH(bool, typedFirst);
        QFETCH(bool, error);
        startRun();
        m_run->run->clock.setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0), Qt::LocalTime));
        QQuickItem* page = openForm(pageButton(QList<QLFormItem> {pageItem(1, u"When"_s, u"Date"_s, required)}));
        QVERIFY(page);
        QQuickWindow* window = m_stage.window.get();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, ql::test::patienceMs()));
        QQuickItem* date = onCurrentPage(page, u"customFormDateField"_s);
        QVERIFY(date);
        auto* input = date->property("field").value<QQuickItem*>();
        QObject* typed = date->property("state").value<QObject*>();
        QVERIFY(input && typed);
        QL_TRY_COMPARE(window->activeFocusItem(), input);
        const auto answers = m_run->container().notifier(ql::safety::inputCustomFormNotifierProvider);
        if (typedFirst) {
            for (const char digit : QByteArrayLiteral("03202024"))
                if (digit)
                    QTest::keyClick(window, digit);
            QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(!input->hasActiveFocus());
            QCOMPARE(answers->getValue(1).values.size(), 1);
            QVERIFY(actionButton(page)->isEnabled());
            input->forceActiveFocus(Qt::BacktabFocusReason);
            QL_TRY_COMPARE(window->activeFocusItem(), input);
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(window, Qt::Key_Backspace);
            QCOMPARE(input->property("text").toString(), QString());
        }
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(!input->hasActiveFocus());
        QCOMPARE(typed->property("error").toBool(), error);
        QCOMPARE(date->property("showError").toBool(), error);
        QVERIFY(answers->getValue(1).values.isEmpty());
        QVERIFY(answers->validValues().isEmpty());
        QCOMPARE(actionButton(page)->isEnabled(), !required);
    }

    /// A template without items: the dialog once; the page stays.
    void emptyTemplate()
    {
        startRun();
        QQuickItem* page = openForm(pageButton(QList<QLFormItem> {}));
        QVERIFY(page);
        QQuickItem* dialog = nullptr;
        QL_TRY_VERIFY((dialog = child(m_stage.window->contentItem(), u"customFormEmptyDialog"_s)) != nullptr);
        QCOMPARE(dialog->property("message").toString(),
                 u"It looks like your organization needs to update this button. Please contact your administrator."_s);
        QCOMPARE(counter(page), u"1/0"_s);
        QVERIFY(!actionButton(page)->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(dialog, "closeRequested"));
        QL_TRY_VERIFY(!child(m_stage.window->contentItem(), u"customFormEmptyDialog"_s));
        QCOMPARE(stack(), (QStringList {u"/home"_s, u"/safety/customForm"_s}));
    }

    /// Back asks; Cancel keeps the page; "Yes, Exit" closes the dialog and then the page; opening the
    /// form again shows the initial answers.
    void exitDialog()
    {
        startRun();
        const QLCustomButton button = pageButton(QList<QLFormItem> {pageItem(1, u"What happened"_s, u"Textbox"_s)});
        QQuickItem* page = openForm(button);
        QVERIFY(page);
        type(page, u"Typed before leaving"_s);
        for (const bool leave : {false, true}) {
            QCOMPARE(ql::test::run(m_run->router->pop()), false);
            QQuickItem* dialog = nullptr;
            QQuickItem* content = m_stage.window->contentItem();
            QL_TRY_VERIFY((dialog = child(content, u"customFormExitDialog"_s)) != nullptr);
            QCOMPARE(dialog->property("titleText").toString(), u"Exit Incident report?"_s);
            QCOMPARE(dialog->property("message").toString(), u"Changes you've made will not be saved."_s);
            QCOMPARE(dialog->property("secondaryLabel").toString(), u"Cancel"_s);
            QCOMPARE(dialog->property("primaryLabel").toString(), u"Yes, Exit"_s);
            QJSValue choice = dialog->property(leave ? "primaryAction" : "secondaryAction").value<QJSValue>();
            QVERIFY(choice.isCallable());
            choice.call();
            QL_TRY_VERIFY(!child(m_stage.window->contentItem(), u"customFormExitDialog"_s));
            QL_TRY_COMPARE(stack().size(), leave ? 1 : 2);
        }
        QCOMPARE(stack(), QStringList {u"/home"_s});
        QCOMPARE(posts().size(), 0);
        page = openForm(button);
        QVERIFY(page);
        QCOMPARE(onCurrentPage(page, u"customFormTextField"_s)->property("text").toString(), QString());
        const auto input = m_run->container().notifier(ql::safety::inputCustomFormNotifierProvider);
        QCOMPARE(input->getValue(1).values, QList<QString> {QString()});
    }

    /// A 500: the toast, the same answers, the page stays, and a second Submit sends again. Then a
    /// 200: the confirmation page in place of the form.
    void failedThenSucceeded()
    {
        startRun();
        m_run->server.on("POST", kFormPath.toUtf8(),
                         QList<ql::test::Action> {Reply::json(500, "{}"), Reply::json(200, "\"ok\"")});
        const QLCustomButton button =
            pageButton(QList<QLFormItem> {pageItem(1, u"What happened"_s, u"Textbox"_s)}, {}, u"<p>Call <b>5550100</b></p>"_s);
        QQuickItem* page = openForm(button);
        QVERIFY(page);
        type(page, u"Broken window"_s);
        press(actionButton(page));
        QL_TRY_COMPARE(m_run->toasts, QStringList {u"Submission failed!"_s});
        QL_TRY_VERIFY(!form(page)->loading());
        QCOMPARE(stack(), (QStringList {u"/home"_s, u"/safety/customForm"_s}));
        QCOMPARE(onCurrentPage(page, u"customFormTextField"_s)->property("text").toString(), u"Broken window"_s);
        QCOMPARE(m_run->uncaught, QStringList());
        QVERIFY(m_run->session->isLoggedIn());
        press(actionButton(page));
        QL_TRY_COMPARE(stack(), (QStringList {u"/home"_s, u"/safety/customFormConfirm"_s}));
        QCOMPARE(posts().size(), 2);
        QCOMPARE(posts().at(0).body, posts().at(1).body);
        QCOMPARE(m_run->toasts.size(), 1);

        QQuickItem* confirm = m_stage.pages.last();
        QVERIFY(confirm);
        QCOMPARE(confirm->objectName(), u"CustomFormConfirmPage"_s);
        const QStringList texts = ql::test::visibleTexts(confirm);
        QVERIFY(texts.contains(u"Incident report"_s));
        QVERIFY(texts.contains(u"You’ve successfully submitted your form."_s));
        QVERIFY(child(confirm, u"customFormContentCard"_s)->isVisible());
        QVERIFY(child(confirm, u"htmlRenderer"_s)->property("html").toString().contains(u"<b>5550100</b>"_s));
        press(child(confirm, u"customFormCloseButton"_s));
        QL_TRY_COMPARE(stack(), QStringList {u"/home"_s});
    }

    /// A form whose answer was lost after the server took it may have been sent: the toast says so (a second
    /// Submit would send it again), it was sent once, and the page keeps what was entered.
    void answerLostAfterTheServerTookIt()
    {
        startRun();
        m_run->server.on("POST", kFormPath.toUtf8(), ql::test::Action::close());
        const QLCustomButton button = pageButton(QList<QLFormItem> {pageItem(1, u"What happened"_s, u"Textbox"_s)});
        QQuickItem* page = openForm(button);
        QVERIFY(page);
        type(page, u"Broken window"_s);
        press(actionButton(page));
        QL_TRY_COMPARE(m_run->toasts,
                       QStringList {u"This may have been sent, but no answer came back. Sending it again may send it twice."_s});
        QL_TRY_VERIFY(!form(page)->loading());
        QCOMPARE(posts().size(), 1);
        QCOMPARE(stack(), (QStringList {u"/home"_s, u"/safety/customForm"_s}));
        QCOMPARE(onCurrentPage(page, u"customFormTextField"_s)->property("text").toString(), u"Broken window"_s);
    }

    /// A button without an id cannot be submitted: nothing is sent, the toast says so, the page stays.
    void buttonWithoutId()
    {
        startRun();
        QLCustomButton button = pageButton(QList<QLFormItem> {pageItem(1, u"What happened"_s, u"Textbox"_s)});
        button.id.reset();
        QQuickItem* page = openForm(button);
        QVERIFY(page);
        press(actionButton(page));
        QL_TRY_COMPARE(m_run->toasts, QStringList {u"Submission failed!"_s});
        QCOMPARE(posts().size(), 0);
        QCOMPARE(stack(), (QStringList {u"/home"_s, u"/safety/customForm"_s}));
    }

    /// Without a "showContent" action the confirmation page has no card.
    void confirmationWithoutContent()
    {
        startRun();
        ql::test::run(m_run->router->push(u"/safety/customFormConfirm"_s,
                                          QVariantMap {{u"button"_s, QVariant::fromValue(pageButton(std::nullopt))}}));
        QVERIFY(!m_stage.pages.isEmpty());
        QQuickItem* confirm = m_stage.pages.last();
        QVERIFY(!child(confirm, u"customFormContentCard"_s)->isVisible());
    }

    void screenshots_data() { ql::test::addThemeRows(); }
    void screenshots()
    {
        QFETCH(bool, dark);
        const QString folder = ql::test::screenshotFolder("QL_CUSTOM_FORM_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("Set QL_CUSTOM_FORM_SCREENSHOTS to a folder and run under a display");
        m_texts->colorScheme.setDark(dark);
        startRun();
        const QLCustomButton button = pageButton(
            QList<QLFormItem> {
                pageItem(1, u"What happened"_s, u"Textarea"_s, true, {}, {}, 500),
                pageItem(2, u"What did you see?"_s, u"Multiple"_s, false, {u"Fire"_s, u"Smoke"_s, u"Water"_s}, {u"Smoke"_s}),
                pageItem(3, u"When did it start?"_s, u"Date"_s, true)},
            {},
            u"<h3>What happens next</h3><p>Security will call you back. Urgent? Call <b>5550100</b> or see www.example.org.</p>"_s);
        QQuickItem* page = openForm(button);
        QVERIFY(page);
        type(page, u"A window on the second floor is broken and water is coming in."_s);
        QTest::qWait(300);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"custom-form-text"_s, dark));
        press(actionButton(page));
        QL_TRY_COMPARE(pageIndex(page), 1);
        QTest::qWait(400);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"custom-form-multiple"_s, dark));
        press(actionButton(page));
        QL_TRY_COMPARE(pageIndex(page), 2);
        QObject* typed = onCurrentPage(page, u"customFormDateField"_s)->property("state").value<QObject*>();
        QVERIFY(QMetaObject::invokeMethod(typed, "pick", Q_ARG(QDate, QDate(2024, 3, 14))));
        QTest::qWait(400);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"custom-form-date"_s, dark));
        press(actionButton(page));
        QL_TRY_COMPARE(stack(), (QStringList {u"/home"_s, u"/safety/customFormConfirm"_s}));
        QTest::qWait(400);
        QVERIFY(ql::test::saveShot(*m_stage.window, folder, u"custom-form-confirm"_s, dark));
        m_texts->colorScheme.setDark(false);
    }
};

#include "tst_custom_form_page.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestCustomFormPage)
