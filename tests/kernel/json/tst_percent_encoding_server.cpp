/*
 * Sends one POST whose path segment, query and form body all contain delimiters, then checks it at
 * both ends. The handler decodes the three parts and returns them as a single form, so the client
 * can compare texts, while the recorded request lets it compare raw bytes.
 */
#include "kernel/net/percent_encoding.h"
#include "kit/fake_api_server.h"
#include "kit/patience.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <memory>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::net::QueryItems;
using ql::test::FakeApiServer;
using ql::test::RecordedRequest;
using ql::test::Reply;

// Encoded paths, queries and form bodies reach a real HTTP server byte for byte, and decode there to
// the texts that were sent.
class TestPercentEncodingServer : public QObject {
    Q_OBJECT

private slots:
    void pathQueryAndFormSurviveARoundTrip()
    {
        FakeApiServer server;
        QVERIFY(server.start() != 0);

        // The slash is the telling character: were it decoded before routing, one segment would
        // become two.
        const QString segment = u"a+b/c="_s;
        const QueryItems query {{u"q"_s, u"p+1"_s}, {u"name"_s, u"Zoë & co"_s}};
        const QueryItems form {{u"password"_s, u"x+y=z/ %"_s}};

        const QByteArray path = "/items/" + ql::net::encodePathSegment(segment);
        QCOMPARE(path, QByteArray("/items/a%2Bb%2Fc%3D"));

        // The server answers with what it decoded, as a form body.
        server.on(
            "POST", path,
            [](const RecordedRequest& request) {
                // The prefix "/items/" is seven characters long, so the slice leaves a%2Bb%2Fc%3D,
                // which is decoded only after it has been cut out.
                const QString received = ql::net::percentDecode(request.rawPath.sliced(qsizetype(7)));
                QueryItems echo {{u"segment"_s, received}};
                echo += ql::net::decodeQuery(request.rawQuery);
                echo += ql::net::decodeForm(request.body);
                return Reply(200, ql::net::encodeForm(echo));
            },
            FakeApiServer::PathMatch::Raw);

        const QByteArray target = path + '?' + ql::net::encodeQuery(query);
        // The target is already encoded, so it is parsed as encoded bytes. Strict mode refuses a
        // malformed URL instead of repairing it.
        QNetworkRequest request(QUrl::fromEncoded(server.origin().toUtf8() + target, QUrl::StrictMode));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        QNetworkAccessManager manager;
        // Declared after the manager so that it is destroyed first; the manager is the reply's
        // parent and would otherwise delete it too.
        std::unique_ptr<QNetworkReply> reply(manager.post(request, ql::net::encodeForm(form)));
        // Waiting runs the event loop, which the asynchronous network access needs to make
        // progress.
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, ql::test::patienceMs()));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest& received = server.requests().first();
        QCOMPARE(received.rawTarget, target);
        QCOMPARE(received.body, QByteArray("password=x%2By%3Dz%2F%20%25"));

        // The order must match the handler's: segment, then query, then form, since the lists are
        // compared item by item.
        QueryItems expected {{u"segment"_s, segment}};
        expected += query;
        expected += form;
        QCOMPARE(ql::net::decodeForm(reply->readAll()), expected);
    }
};

#include "tst_percent_encoding_server.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestPercentEncodingServer)
