// Custom report forms without a screen: the answers of each kind of item and what is sent of them,
// the validity rule, the date answer (run with TZ=America/Bogota), and the submission against the fake
// member API (exact bodies, the location, the anonymity flag, the callback number, failures).

#include "safety_fixture.h"

#include "kernel/errors.h"
#include "kit/capture_sink.h"
#include "kit/task_outcome.h"
#include "ql_logging/ql_logger.h"
#include "ui/mobile/safety/custom_form_input.h"
#include "ui/mobile/safety/custom_form_submit.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::data::safety::FormItemSubmit;
using ql::rest::QLCustomButton;
using ql::rest::QLFormItem;
using ql::test::Reply;
using ql::test::SafetyRun;

namespace {

// The fake server's replies are registered under this path and the recorded requests are filtered
// by it, so a form posted elsewhere shows up as an empty body or a count of 0.
const QString kCustomFormPath = u"/api/v2/contacts/custom-forms"_s;

// Builds one template item. `type` is optional so that a row can also describe an item without a
// kind, and `defaults` are taken as given, without a check that an option offers them.
QLFormItem formItem(qint64 id, const QString& name, std::optional<QString> type, bool required = false, QStringList options = {},
                    QStringList defaults = {})
{
    QLFormItem item;
    item.id = id;
    item.name = name;
    item.type = std::move(type);
    item.isRequired = required;
    for (const QString& text : options) {
        ql::rest::QLVariableOption option;
        option.text = text;
        // The value differs from the text on purpose: if "value-of-Fire" were sent where "Fire" is
        // expected, the comparison would fail.
        option.value = u"value-of-"_s + text;
        item.variableOptions.append(option);
    }
    item.defaultValues = defaults;
    return item;
}

// Builds a button whose form hangs under its "triggerIncident" action, with `otherActions`
// deciding what else the submission reports. The template id is a number here and appears as the
// string "345" in the expected bodies.
QLCustomButton formButton(std::optional<qint64> id, QList<QLFormItem> items, const QStringList& otherActions = {},
                          qint64 templateId = 345)
{
    QLCustomButton button = ql::test::safetyButton(0, u"Report"_s, u"CustomForm"_s, otherActions);
    // Replaces the id 0 given above; `std::nullopt` makes the button that cannot be submitted.
    button.id = id;
    ql::rest::QLAction trigger = ql::test::safetyAction(u"triggerIncident"_s);
    ql::rest::QLIncidentTemplate incident;
    incident.id = templateId;
    incident.formItems = std::move(items);
    trigger.incidentTemplate = incident;
    button.actions.prepend(trigger);
    return button;
}

/// Applies one step of input to `input` for `item`: "text:<t>", "choose:<t>", "check:<t>",
/// "uncheck:<t>", "date:<yyyy-MM-dd>".
void applyStep(ql::safety::InputCustomFormNotifier& input, const QLFormItem& item, const QString& step)
{
    // Only the first colon splits the step, so "text:" means emptied text. An unknown verb matches
    // no branch below and would publish an answer without values.
    const qsizetype colon = step.indexOf(u':');
    const QString verb = step.left(colon);
    const QString text = step.mid(colon + 1);
    // `getValue` throws for an item that has no answer, so steps can be given only for kinds that
    // take one.
    const FormItemSubmit current = input.getValue(item.id);
    QList<QString> values;
    if (verb == u"text"_s)
        values = ql::safety::textFormValues(text);
    else if (verb == u"choose"_s)
        values = {text};
    else if (verb == u"check"_s || verb == u"uncheck"_s)
        values = ql::safety::toggledFormValues(current.values, text, verb == u"check"_s);
    else if (verb == u"date"_s)
        values = {ql::safety::formDateValue(QDate::fromString(text, Qt::ISODate), QDateTime::currentDateTime())};
    // The new list takes the place of the whole earlier answer, which is why the check and uncheck
    // steps work from the current values while text, choice and date start afresh.
    input.valueChanged(FormItemSubmit {item.id, item.name, values});
}

// Writes each answer as name, values joined by "|", and their count. The count tells apart two
// answers that join to the same text: "Notes=#1" holds one empty text, "Notes=#0" holds no value.
QStringList sentNames(const QList<FormItemSubmit>& answers)
{
    QStringList names;
    for (const FormItemSubmit& answer : answers)
        names.append(answer.name + u'=' + QStringList(answer.values).join(u'|') + u'#' + QString::number(answer.values.size()));
    return names;
}

} // namespace

// Qt Test runs each slot once per row of the `_data` slot of the same name. The tests make their
// own notifier or `SafetyRun`, so no answers or requests carry over from one row to the next; only
// the log sink is shared.
class TestCustomForm : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

    // Submits and waits for the end, then returns the body of the last form request. When nothing
    // was sent it returns an empty array, so the caller's comparison fails instead of reading from
    // an empty list.
    static QByteArray submitted(SafetyRun& run, const QLCustomButton& button, QList<FormItemSubmit> answers)
    {
        const auto notifier = run.container().notifier(ql::safety::submitCustomFormNotifierProvider);
        ql::test::run(ql::safety::submitCustomFormWith(notifier, button, std::move(answers)));
        const auto requests = run.requestsTo("POST", kCustomFormPath);
        return requests.isEmpty() ? QByteArray() : requests.last().body;
    }

private slots:
    // Qt Test calls this once before the other slots, so the log sink is in place before the first
    // form is submitted.
    void initTestCase() { ql::QLLogger::initialize({m_sink}); }

    /// What `validValues` sends of each kind after the member's steps ("-" = left out).
    void validValues_data()
    {
        QTest::addColumn<QLFormItem>("item");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("sent");
        const QStringList options {u"Fire"_s, u"Flood"_s, u"Theft"_s};
        QTest::newRow("untouched optional single left out")
            << formItem(1, u"Kind"_s, u"Single"_s, false, options) << QStringList() << u"-"_s;
        // Same outcome as the optional row: being required does not change what is sent, it only
        // matters to `isFormItemValid`.
        QTest::newRow("untouched required single left out")
            << formItem(1, u"Kind"_s, u"Single"_s, true, options) << QStringList() << u"-"_s;
        QTest::newRow("untouched optional date left out") << formItem(1, u"When"_s, u"Date"_s) << QStringList() << u"-"_s;
        // A text item starts with one empty text, unlike a single choice or a date, which start
        // without a value and are left out.
        QTest::newRow("untouched textbox sends one empty text")
            << formItem(1, u"Notes"_s, u"Textbox"_s) << QStringList() << u"Notes=#1"_s;
        QTest::newRow("untouched textarea sends one empty text")
            << formItem(1, u"Notes"_s, u"Textarea"_s) << QStringList() << u"Notes=#1"_s;
        QTest::newRow("typed text") << formItem(1, u"Notes"_s, u"Textarea"_s) << QStringList {u"text:smoke"_s}
                                    << u"Notes=smoke#1"_s;
        // Emptying a text does not bring back its initial answer: "smoke" gives one value, then
        // the empty text gives none, so the count is 0 and not 1. The answer is still sent.
        QTest::newRow("typed then emptied sends no value")
            << formItem(1, u"Notes"_s, u"Textbox"_s) << QStringList {u"text:smoke"_s, u"text:"_s} << u"Notes=#0"_s;
        QTest::newRow("untouched multiple sends its defaults")
            << formItem(1, u"Seen"_s, u"Multiple"_s, false, options, {u"Flood"_s}) << QStringList() << u"Seen=Flood#1"_s;
        // The options are Fire, Flood and Theft, yet "Other" goes out, so defaults are not
        // filtered by what is offered.
        QTest::newRow("defaults that match no option are sent")
            << formItem(1, u"Seen"_s, u"Multiple"_s, false, options, {u"Other"_s}) << QStringList() << u"Seen=Other#1"_s;
        // Starting from Flood: Theft gives Flood, Theft; Fire gives Flood, Theft, Fire; the second
        // Theft changes nothing; removing Flood leaves Theft, Fire. The order is that of checking,
        // not that of the options.
        QTest::newRow("multiple appends, never twice, and removes")
            << formItem(1, u"Seen"_s, u"Multiple"_s, false, options, {u"Flood"_s})
            << QStringList {u"check:Theft"_s, u"check:Fire"_s, u"check:Theft"_s, u"uncheck:Flood"_s} << u"Seen=Theft|Fire#2"_s;
        QTest::newRow("multiple emptied is still sent") << formItem(1, u"Seen"_s, u"Multiple"_s, true, options)
                                                        << QStringList {u"check:Fire"_s, u"uncheck:Fire"_s} << u"Seen=#0"_s;
        // The second choice replaces the first, so one value remains.
        QTest::newRow("single sends the option's text, not its value")
            << formItem(1, u"Kind"_s, u"Single"_s, false, options) << QStringList {u"choose:Flood"_s, u"choose:Fire"_s}
            << u"Kind=Fire#1"_s;
        // The "*" stands for a value that depends on the real clock; `validValues` checks such a
        // row by its shape only.
        QTest::newRow("picked date is sent")
            << formItem(1, u"When"_s, u"Date"_s) << QStringList {u"date:2024-03-20"_s} << u"When=*#1"_s;
        QTest::newRow("unsupported item has no answer") << formItem(1, u"Map"_s, u"Location"_s, true) << QStringList() << u"-"_s;
        QTest::newRow("item without a kind has no answer")
            << formItem(1, u"Blank"_s, std::nullopt, true) << QStringList() << u"-"_s;
    }
    void validValues()
    {
        QFETCH(QLFormItem, item);
        QFETCH(QStringList, steps);
        QFETCH(QString, sent);
        ql::safety::InputCustomFormNotifier input;
        input.initValue({item});
        for (const QString& step : steps)
            applyStep(input, item, step);
        const QList<FormItemSubmit> chosen = input.validValues();
        if (sent == u"-"_s) {
            QVERIFY(chosen.isEmpty());
            return;
        }
        // The size is checked first because a failed `QCOMPARE` leaves the test, which keeps
        // `first()` below from running on an empty list.
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().id, item.id);
        // `applyStep` used the real time of day, so only a single value in UTC form can be
        // expected here. Exact values are checked in `dateValue`, where the time is fixed.
        if (sent == u"When=*#1"_s) {
            QCOMPARE(chosen.first().values.size(), 1);
            QVERIFY(chosen.first().values.first().endsWith(u'Z'));
            return;
        }
        QCOMPARE(sentNames(chosen), QStringList {sent});
    }

    /// Answers keep template order; an unsupported item between two others is kept by id but never
    /// answered or sent, and an answer handed in for it is ignored.
    void templateOrderAndUnsupportedItems()
    {
        ql::safety::InputCustomFormNotifier input;
        // The ids run 7, 3, 5 so that order by id cannot pass for template order: sorted, "Last"
        // (5) would come before "First" (7).
        const QList<QLFormItem> items {formItem(7, u"First"_s, u"Textbox"_s), formItem(3, u"Odd"_s, u"Signature"_s, true),
                                       formItem(5, u"Last"_s, u"Multiple"_s, false, {u"A"_s}, {u"A"_s})};
        input.initValue(items);
        QCOMPARE(sentNames(input.answers()), (QStringList {u"First=#1"_s, u"Last=A#1"_s}));
        QVERIFY(!input.findValue(3));
        // The two lookups differ for an item without an answer: `findValue` gives nothing back,
        // `getValue` throws.
        QVERIFY_THROWS_EXCEPTION(ql::StateError, input.getValue(3));
        input.valueChanged(FormItemSubmit {3, u"Odd"_s, {u"x"_s}});
        QCOMPARE(sentNames(input.validValues()), (QStringList {u"First=#1"_s, u"Last=A#1"_s}));
        // The item is required, but the member has no way to answer it, so a missing answer must
        // count as valid or the form could never be finished.
        QVERIFY(ql::safety::isFormItemValid(items.at(1), nullptr));
    }

    /// `initValue` resets in place without telling listeners; every `valueChanged` tells them, also
    /// when the new answer equals an earlier published one.
    void listenersHearOnlyChanges()
    {
        SafetyRun run;
        int heard = 0;
        // The notifier is taken from the container because listeners attach to its provider. The
        // subscription has to stay in scope for the whole test, as the count comes from it.
        auto subscription =
            run.container().listen(ql::safety::inputCustomFormNotifierProvider, [&heard](const auto&, const auto&) { ++heard; });
        const auto input = run.container().notifier(ql::safety::inputCustomFormNotifierProvider);
        const QLFormItem item = formItem(1, u"Notes"_s, u"Textbox"_s);
        input->initValue({item});
        QCOMPARE(heard, 0);
        input->valueChanged(FormItemSubmit {1, u"Notes"_s, {u"a"_s}});
        input->valueChanged(FormItemSubmit {1, u"Notes"_s, {u"a"_s}});
        QCOMPARE(heard, 2);
        // A new opening starts from the initial answers, silently.
        input->initValue({item});
        QCOMPARE(heard, 2);
        // The reset gives back one empty text, not an empty list, so "a" is gone and the item is
        // as it was when first opened.
        QCOMPARE(input->getValue(1).values, QList<QString> {QString()});
        input->valueChanged(FormItemSubmit {1, u"Notes"_s, {u"a"_s}});
        // The last answer the listeners heard was also "a", so a notifier that skipped repeats
        // would leave the count at 2.
        QCOMPARE(heard, 3);
    }

    /// The rule for going on, per kind, required or not.
    void validity_data()
    {
        QTest::addColumn<QLFormItem>("item");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("valid");
        QTest::newRow("optional empty text") << formItem(1, u"a"_s, u"Textbox"_s) << QStringList() << true;
        // One empty text counts as unanswered, so validity looks at the content and not just at
        // the number of values.
        QTest::newRow("required initial text") << formItem(1, u"a"_s, u"Textbox"_s, true) << QStringList {u""_s} << false;
        QTest::newRow("required emptied text") << formItem(1, u"a"_s, u"Textarea"_s, true) << QStringList() << false;
        QTest::newRow("required text") << formItem(1, u"a"_s, u"Textarea"_s, true) << QStringList {u"x"_s} << true;
        QTest::newRow("required single unchosen") << formItem(1, u"a"_s, u"Single"_s, true) << QStringList() << false;
        QTest::newRow("required single chosen") << formItem(1, u"a"_s, u"Single"_s, true) << QStringList {u"x"_s} << true;
        // The item has no options at all and "d" still satisfies it: a default counts as an answer
        // whether or not an option offers it.
        QTest::newRow("required multiple with defaults")
            << formItem(1, u"a"_s, u"Multiple"_s, true, {}, {u"d"_s}) << QStringList {u"d"_s} << true;
        QTest::newRow("required multiple emptied") << formItem(1, u"a"_s, u"Multiple"_s, true) << QStringList() << false;
        QTest::newRow("required date unpicked") << formItem(1, u"a"_s, u"Date"_s, true) << QStringList() << false;
        QTest::newRow("optional date unpicked") << formItem(1, u"a"_s, u"Date"_s) << QStringList() << true;
    }
    void validity()
    {
        QFETCH(QLFormItem, item);
        QFETCH(QStringList, values);
        QFETCH(bool, valid);
        // The answer is built by hand rather than through the notifier, so a row can pair an item
        // with values of its own choosing.
        const FormItemSubmit answer {item.id, item.name, values};
        QCOMPARE(ql::safety::isFormItemValid(item, &answer), valid);
        // A required item of a shown kind without an answer never lets the member on.
        QCOMPARE(ql::safety::isFormItemValid(item, nullptr), !item.isRequired);
    }

    /// Options without a text are not offered.
    void optionsWithoutText()
    {
        // Of the three options only "Fire" may remain: the second has an empty text although its
        // value is "value-of-", and the third, added below, has a value but its text is never set.
        QLFormItem item = formItem(1, u"Kind"_s, u"Single"_s, false, {u"Fire"_s, u""_s});
        ql::rest::QLVariableOption valueOnly;
        valueOnly.value = u"v"_s;
        item.variableOptions.append(valueOnly);
        QCOMPARE(ql::safety::offeredFormOptions(item), QStringList {u"Fire"_s});
    }

    /// The picked day at the current local time of day, in UTC; read back as the local day picked.
    void dateValue_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<QString>("value");
        // Bogota is five hours behind UTC: 23:30 on the picked 20 March is 04:30 on the 21st. The
        // day of `now`, the 15th, plays no part; only its time of day is used.
        QTest::newRow("evening crosses into the next UTC day")
            << QDateTime(QDate(2024, 3, 15), QTime(23, 30), Qt::LocalTime) << QDate(2024, 3, 20) << u"2024-03-21T04:30:00.000Z"_s;
        // 09:05:07.042 plus five hours is 14:05:07.042, so the day stays the same and the
        // milliseconds survive.
        QTest::newRow("milliseconds kept") << QDateTime(QDate(2024, 3, 15), QTime(9, 5, 7, 42), Qt::LocalTime)
                                           << QDate(2023, 12, 31) << u"2023-12-31T14:05:07.042Z"_s;
    }
    void dateValue()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, picked);
        QFETCH(QString, value);
        QCOMPARE(ql::safety::formDateValue(picked, now), value);
        // Reading back has to convert to local time first: the date part of the first row's value
        // is the 21st, while the member picked the 20th.
        QCOMPARE(ql::safety::formDateFromValue(value), picked);
        // Text that is no date gives an invalid `QDate` rather than some default day.
        QVERIFY(!ql::safety::formDateFromValue(u"soon"_s).isValid());
    }

    /// The exact bodies the member API gets for the button's actions.
    void submissionBodies_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("position");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QByteArray>("body");
        // A position and a phone number are both at hand here, yet neither is sent: each needs its
        // own action on the button.
        QTest::newRow("no extra actions")
            << QStringList() << true << u"5550100"_s
            << R"({"buttonId":12,"incidentTemplateId":"345","anonymousReport":false,"formItems":[{"id":1,"name":"What happened","values":[""]}],"location":null,"phoneNumber":""})"_ba;
        // When the location is asked for but unknown, zeros are sent; null is kept for a button
        // that does not ask for it.
        QTest::newRow("location without a position")
            << QStringList {u"reportLocation"_s} << false << u""_s
            << R"({"buttonId":12,"incidentTemplateId":"345","anonymousReport":false,"formItems":[{"id":1,"name":"What happened","values":[""]}],"location":{"lat":0.0,"lon":0.0},"phoneNumber":""})"_ba;
        QTest::newRow("location with a position")
            << QStringList {u"reportLocation"_s} << true << u""_s
            << R"({"buttonId":12,"incidentTemplateId":"345","anonymousReport":false,"formItems":[{"id":1,"name":"What happened","values":[""]}],"location":{"lat":51.5,"lon":-0.1276},"phoneNumber":""})"_ba;
        QTest::newRow("anonymous")
            << QStringList {u"anonymousReport"_s} << true << u""_s
            << R"({"buttonId":12,"incidentTemplateId":"345","anonymousReport":true,"formItems":[{"id":1,"name":"What happened","values":[""]}],"location":null,"phoneNumber":""})"_ba;
        // A number stored without a country gets "+1" in front, so "5550100" is sent as
        // "+15550100".
        QTest::newRow("callback number without a country")
            << QStringList {u"sendPhoneNumber"_s} << true << u"5550100"_s
            << R"({"buttonId":12,"incidentTemplateId":"345","anonymousReport":false,"formItems":[{"id":1,"name":"What happened","values":[""]}],"location":null,"phoneNumber":"+15550100"})"_ba;
        QTest::newRow("callback number not set")
            << QStringList {u"sendPhoneNumber"_s} << true << u""_s
            << R"({"buttonId":12,"incidentTemplateId":"345","anonymousReport":false,"formItems":[{"id":1,"name":"What happened","values":[""]}],"location":null,"phoneNumber":""})"_ba;
    }
    void submissionBodies()
    {
        QFETCH(QStringList, actions);
        QFETCH(bool, position);
        QFETCH(QString, phone);
        QFETCH(QByteArray, body);
        SafetyRun run;
        run.server.on("POST", kCustomFormPath.toUtf8(), Reply::json(200, "\"received\""));
        // Without this the fixture's own position stays in place, which is the one the "location
        // with a position" row expects.
        if (!position)
            run.geolocation->position.reset();
        // The number is stored in the session before submitting, since the submission is not
        // handed it. An empty `phone` skips the call, so those rows run with a number that was
        // never set.
        if (!phone.isEmpty())
            ql::test::run(run.session->setSafetyPhoneNumber(phone));
        const QLCustomButton button = formButton(12, {formItem(1, u"What happened"_s, u"Textbox"_s)}, actions);
        ql::safety::InputCustomFormNotifier input;
        // The input is opened on the same item as the button's template, and nothing is typed,
        // hence the `[""]` in each expected body.
        input.initValue({formItem(1, u"What happened"_s, u"Textbox"_s)});
        // The comparison is byte for byte, so the order of the keys and the form of the numbers,
        // such as 0.0, count too.
        QCOMPARE(submitted(run, button, input.validValues()), body);
    }

    /// The state goes loading, then the answer text; a failure (a 500, or a button without an id,
    /// which sends nothing) becomes the error state and nothing else: no toast, no sign-out.
    void submissionOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withId");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("requests");
        QTest::newRow("answer") << 200 << true << true << 1;
        QTest::newRow("server error") << 500 << true << false << 1;
        QTest::newRow("not found") << 404 << true << false << 1;
        // The 200 is never reached: the submission fails before a request is made, which the
        // expected count of 0 shows.
        QTest::newRow("button without id") << 200 << false << false << 0;
    }
    void submissionOutcome()
    {
        QFETCH(int, status);
        QFETCH(bool, withId);
        QFETCH(bool, succeeds);
        QFETCH(int, requests);
        SafetyRun run;
        run.server.on("POST", kCustomFormPath.toUtf8(), Reply::json(status, "thanks"));
        QList<ql::safety::SubmitCustomFormState> states;
        // Listening starts before the submission, otherwise the loading state would be missed and
        // only the outcome recorded.
        auto subscription = run.container().listen(ql::safety::submitCustomFormNotifierProvider,
                                                   [&states](const auto&, const auto& next) { states.append(next); });
        const QLCustomButton button =
            formButton(withId ? std::optional<qint64>(12) : std::nullopt, {formItem(1, u"What happened"_s, u"Textbox"_s)});
        const auto notifier = run.container().notifier(ql::safety::submitCustomFormNotifierProvider);
        ql::test::run(ql::safety::submitCustomFormWith(notifier, button, {}));
        // Exactly two states, loading and outcome. The check also guards `first()` and `last()`
        // below, and each state is tested for being set before it is read.
        QCOMPARE(states.size(), 2);
        QVERIFY(states.first() && states.first()->isLoading());
        QVERIFY(states.last());
        QCOMPARE(states.last()->hasValue(), succeeds);
        if (succeeds)
            QCOMPARE(states.last()->value(), u"thanks"_s);
        QCOMPARE(run.requestsTo("POST", kCustomFormPath).size(), requests);
        QCOMPARE(run.toasts, QStringList());
        QVERIFY(run.session->isLoggedIn());
    }

    /// A submission whose provider is disposed while it waits ends quietly.
    void disposedWhileWaiting()
    {
        SafetyRun run;
        // The server takes the request but holds back its answer, which keeps the submission
        // waiting for as long as the test needs.
        run.server.on("POST", kCustomFormPath.toUtf8(), ql::test::Action::hold());
        // Declared outside the block so that the notifier object outlives the subscription and can
        // still be asked whether it is mounted.
        std::shared_ptr<ql::safety::SubmitCustomFormNotifier> notifier;
        {
            auto subscription =
                run.container().listen(ql::safety::submitCustomFormNotifierProvider, [](const auto&, const auto&) {});
            notifier = run.container().notifier(ql::safety::submitCustomFormNotifierProvider);
            // Started without waiting for it: `ql::test::run` would wait for an end that cannot
            // come while the reply is held.
            ql::spawn(ql::safety::submitCustomFormWith(notifier, formButton(12, {}), {}));
            // The request must have arrived before the block ends, so that the provider is
            // disposed in the middle of the wait and not before it.
            QVERIFY(run.server.waitForRequests(1));
        }
        // Leaving the block dropped the only listener; settling lets the disposal that follows
        // from it take place.
        SafetyRun::settle();
        QVERIFY(!notifier->mounted());
        // The late answers wake the waiting submission, which now has to finish on a disposed
        // notifier. Anything it threw would be found in `run.uncaught` after the next settling.
        for (const auto& held : run.server.heldReplies())
            held->reply(Reply::json(200, "late"));
        SafetyRun::settle();
        QCOMPARE(run.uncaught, QStringList());
    }
};

#include "tst_custom_form.moc"

} // namespace QL_FILE_SCOPE

// This macro defines `main`, so it has to stand outside the namespace and name the class through
// it.
QTEST_MAIN(QL_FILE_SCOPE::TestCustomForm)
