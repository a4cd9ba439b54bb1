// The new-message form against the fake member API: the offered categories, the validation, the body
// with its nulls, the upload first, and the failures that keep what was entered.

#include "answers_fixture.h"
#include "kit/patience.h"
#include "ui/mobile/alert/forms/create_message_form_state.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::alerts;
using ql::test::Reply;

namespace {

// Two things are tested by this answer: gaps (g2 has no categories, g3 no name, p3 no groups) and
// the repeated c1. Flattened, it gives index 0 Fire, 1 Water, 2 Fire. The cases below choose by
// these indexes, so reordering the entries changes what they select.
const QByteArray kProviders =
    R"([{"id":"p1","name":"Facilities","categoryGroups":[{"id":"g1","name":"Site","categories":[)"
    R"({"id":"c1","name":"Fire"},{"id":"c2","name":"Water"}]},{"id":"g2"}]},)"
    R"({"id":"p2","name":"Security","categoryGroups":[{"id":"g3","categories":[{"id":"c1","name":"Fire"}]}]},)"
    R"({"id":"p3"}])";

// Both texts are compared word for word, and when both apply the category error comes first.
const QString kCategoryRequired = u"Message Category is required"_s;
const QString kInputRequired = u"The message must contain an input for one of Title, Message, Photo or Location"_s;

} // namespace

// Each case opens a form with openForm, which waits for the provider list, then drives it through
// its setters and send(). Results are read from three places: the form's own state, the requests
// the fake server recorded, and the toasts and log lines collected by the fixture.
class TestCreateMessage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row as well as every plain case, so each row starts with
    // a new fixture. The comparisons of the whole toast list depend on that.
    void init() { m_run = std::make_unique<ql::test::AnswersFixture>(); }
    // The form is a local of the test function, so it is already destroyed when the fixture goes,
    // even if a check returned early.
    void cleanup() { m_run.reset(); }

    void categoriesAreFlattenedWithDuplicates()
    {
        auto form = openForm(Reply::json(200, kProviders));
        QStringList names;
        for (const QVariant& category : form->categories())
            names.append(category.toMap().value(u"name"_s).toString());
        // The order is that of the answer: p1 gives Fire and Water, p2 gives Fire again. The
        // shared id c1 does not merge the two, and groups or providers without categories add
        // nothing.
        QCOMPARE(names, (QStringList {u"Fire"_s, u"Water"_s, u"Fire"_s}));
        QVERIFY(form->notice().isEmpty());
    }

    void noticeInsteadOfTheForm_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("no providers") << 200 << QByteArray("[]")
                                      << u"Member Messages are currently not enabled for this organization."_s << QStringList {};
        // A provider exists here but its only group is empty, which leads to a different notice
        // than an empty provider list.
        QTest::newRow("providers without categories")
            << 200 << QByteArray(R"([{"id":"p1","categoryGroups":[{"id":"g","categories":[]}]}])")
            << u"Unable to create a message without a message category. Contact your organization administrator to create message categories."_s
            << QStringList {};
        // A failed request shows the same notice as an empty list; only the toast and the log line
        // tell the two apart.
        QTest::newRow("providers fail")
            << 500 << QByteArray("{}") << u"Member Messages are currently not enabled for this organization."_s
            << QStringList {
                   u"Something went wrong. Please try again later. error: Unable to retrieve Service Provider information."_s};
    }
    void noticeInsteadOfTheForm()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, notice);
        QFETCH(QStringList, toasts);
        auto form = openForm(Reply::json(status, answer));
        QCOMPARE(form->notice(), notice);
        QCOMPARE(m_run->toastTexts, toasts);
        if (status != 200)
            QVERIFY(m_run->sink->contains(u"Failed to retrieve Service Providers data"_s));
    }

    void validation_data()
    {
        QTest::addColumn<bool>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("position");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("nothing") << false << QString() << QString() << false << false
                                 << QStringList {kCategoryRequired, kInputRequired};
        QTest::newRow("category only") << true << QString() << QString() << false << false << QStringList {kInputRequired};
        QTest::newRow("title without category")
            << false << u"T"_s << QString() << false << false << QStringList {kCategoryRequired};
        // A single space is enough to avoid the input error, so the text is not trimmed before it
        // is judged.
        QTest::newRow("blank body counts") << false << QString() << u" "_s << false << false << QStringList {kCategoryRequired};
        QTest::newRow("photo counts") << false << QString() << QString() << true << false << QStringList {kCategoryRequired};
        QTest::newRow("position counts") << false << QString() << QString() << false << true << QStringList {kCategoryRequired};
    }
    void validation()
    {
        QFETCH(bool, category);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, photo);
        QFETCH(bool, position);
        QFETCH(QStringList, errors);
        auto form = openForm(Reply::json(200, kProviders));
        // Opening the form has already fetched the providers. Forgetting that request lets the
        // final check speak only about send().
        m_run->server.clear();
        if (category)
            form->chooseCategory(0);
        form->setTitle(title);
        form->setBody(body);
        // Setting a path is enough to count as input; the row needs no real photo on disk.
        if (photo)
            form->attachments()->setPhotoPath(u"/nowhere/p.png"_s);
        if (position)
            form->attachments()->setPosition(AttachedPosition {1, 2});
        // Every row lacks the category or the input, so validation must fail in each of them.
        QVERIFY(!form->validate());
        QCOMPARE(form->errors(), errors);
        QCOMPARE(form->categoryMissing(), !category);
        form->send();
        QVERIFY(!form->sending());
        QTest::qWait(20); // checks an absence: nothing is sent
        QVERIFY(m_run->server.requests().isEmpty());
    }

    void choosingACategoryClearsTheMenuErrorButNotTheList()
    {
        auto form = openForm(Reply::json(200, kProviders));
        // Sending the untouched form records both errors, category and input.
        form->send();
        QVERIFY(form->categoryMissing());
        QCOMPARE(form->errors().size(), 2);
        form->chooseCategory(1);
        QVERIFY(!form->categoryMissing());
        QCOMPARE(form->errors().size(), 2); // until the next send
    }

    void bodies_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("position");
        QTest::addColumn<QByteArray>("sent");
        // Empty fields are sent as explicit nulls, not left out and not as empty strings.
        QTest::newRow("category and title")
            << u"T"_s << QString() << false << false
            << QByteArray(R"({"title":"T","body":null,"category":{"id":"c1","name":"Fire"},"location":null,"images":null})");
        // The spaces around the title survive. In the raw string \n is a backslash and an n, the
        // JSON escape of the real line break in the entered body. The image id comes from the
        // upload's reply, whose size is not passed on.
        QTest::newRow("everything")
            << u" T "_s << u"Smoke\nin hall"_s << true << true
            << QByteArray(
                   R"({"title":" T ","body":"Smoke\nin hall","category":{"id":"c1","name":"Fire"},)"
                   R"("location":{"longitude":13.405,"latitude":52.52},"images":[{"id":"up-1","name":null,"metadata":null}]})");
    }
    void bodies()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, photo);
        QFETCH(bool, position);
        QFETCH(QByteArray, sent);
        auto form = openForm(Reply::json(200, kProviders));
        auto& server = m_run->server;
        server.on("POST", "/api/v2/resources/images", Reply::json(200, "{\"id\":\"up-1\",\"size\":12}"));
        // The reply is plain text, not JSON, and must still count as success.
        server.on("POST", "/api/v2/notifications/messages", Reply {200, "created"});
        // Drops the provider request from the record; the replies registered above must survive,
        // since the sends below rely on them.
        server.clear();
        QSignalSpy closed(form.get(), &CreateMessageFormState::sent);
        form->chooseCategory(0);
        form->setTitle(title);
        form->setBody(body);
        if (photo)
            form->attachments()->setPhotoPath(writePhoto());
        // Latitude comes first here, while the expected JSON writes longitude first.
        if (position)
            form->attachments()->setPosition(AttachedPosition {52.52, 13.405});
        form->send();
        QVERIFY(form->sending());
        QVERIFY(closed.wait(ql::test::patienceMs()));
        QCOMPARE(m_run->requestLines().last(), u"POST /api/v2/notifications/messages"_s);
        QCOMPARE(server.requests().last().body, sent);
        // With the message post checked as the last request, a count of two places the upload
        // before it.
        QCOMPARE(m_run->requestLines().size(), photo ? 2 : 1);
        QCOMPARE(m_run->toastTexts, QStringList {u"Your message has been created."_s});
        // Reset: the texts and attachments go, the category stays.
        QVERIFY(form->title().isEmpty());
        QVERIFY(form->body().isEmpty());
        QVERIFY(!form->attachments()->hasPhoto());
        QVERIFY(!form->attachments()->hasPosition());
        QCOMPARE(form->chosenIndex(), 0);
    }

    void failuresKeepTheInput_data()
    {
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<int>("postStatus");
        QTest::addColumn<int>("posts");
        // The post status of 200 is never used in this row, because the failed upload ends the
        // send.
        QTest::newRow("upload fails: nothing posted") << 500 << 200 << 0;
        QTest::newRow("post fails") << 200 << 500 << 1;
    }
    void failuresKeepTheInput()
    {
        QFETCH(int, uploadStatus);
        QFETCH(int, postStatus);
        QFETCH(int, posts);
        auto form = openForm(Reply::json(200, kProviders));
        auto& server = m_run->server;
        server.on("POST", "/api/v2/resources/images", Reply::json(uploadStatus, "{\"id\":\"up-1\"}"));
        server.on("POST", "/api/v2/notifications/messages", Reply::json(postStatus, "{\"code\":1001}"));
        QSignalSpy closed(form.get(), &CreateMessageFormState::sent);
        // Index 2 is the second Fire, the one from p2, so a duplicate can be chosen too.
        form->chooseCategory(2);
        form->setTitle(u"T"_s);
        const QString photo = writePhoto();
        form->attachments()->setPhotoPath(photo);
        form->send();
        // No sent signal comes on failure, so the end is seen by sending() dropping back to false.
        QVERIFY(QTest::qWaitFor([&] { return !form->sending(); }, ql::test::patienceMs()));
        QCOMPARE(closed.count(), 0);
        QCOMPARE(ql::test::requestsTo(server, u"/api/v2/notifications/messages"_s).size(), posts);
        QCOMPARE(form->title(), u"T"_s);
        QCOMPARE(form->attachments()->photoPath(), photo);
        // Both rows expect this one toast, so a failed upload is reported as a failure to create
        // the message.
        QCOMPARE(m_run->toastTexts,
                 QStringList {u"Something went wrong. Please try again later. error: Unable to create the message."_s});
        QVERIFY(m_run->sink->contains(u"[Message Notifier]"_s));
        QVERIFY(m_run->sink->contains(u"Error sending unsolicited message"_s));
        // The failure must not also be logged under the general handler's tag; if it is, the whole
        // log is printed.
        QVERIFY2(!m_run->sink->contains(u"API Exception Handler"_s), qPrintable(m_run->sink->all()));
    }

private:
    // The reply is registered before the form is constructed, because the form starts loading
    // without being told to. A timeout only warns and still returns the form, leaving the caller's
    // checks to fail.
    std::unique_ptr<CreateMessageFormState> openForm(const Reply& providers)
    {
        m_run->server.on("GET", "/api/v2/providers", providers);
        auto form = std::make_unique<CreateMessageFormState>();
        if (!QTest::qWaitFor([&] { return !form->loading(); }, ql::test::patienceMs()))
            qWarning("the providers did not load");
        return form;
    }

    QString writePhoto() { return ql::test::writePhoto(QDir(m_dir.path())); }

    // Lives as long as the test object, across all cases, and removes the written photos when
    // destroyed.
    QTemporaryDir m_dir;
    // Set only between init() and cleanup(); openForm dereferences it without a check.
    std::unique_ptr<ql::test::AnswersFixture> m_run;
};

#include "tst_create_message.moc"

} // namespace QL_FILE_SCOPE

// Provides a core application without a GUI, which is enough for the event loop the waits need.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestCreateMessage)
