#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace ql::ui {

/// An HTTP client for content from outside the member API (web pages, images of rich texts). It
/// carries no credentials of any kind: no Authorization or Client-Id header, no cookies, no answers to
/// authentication challenges, and it never follows a redirect to a less safe address. Only http and
/// https addresses are fetched.
class OutsideHttpClient : public QObject {
public:
    struct Response {
        int status = 0;
        QByteArray body;
    };

    static constexpr int kTimeoutMs = 30000;

    explicit OutsideHttpClient(QObject* parent = nullptr);

    /// GET `url`. Any HTTP status is an answer; a transport failure, a time-out or an address that is not
    /// http or https throws ql::Exception. A body longer than `maxBytes`, or a fetch longer than `maxMs` in
    /// all, is stopped and fails likewise (negative: no such limit; silence is always limited by `kTimeoutMs`).
    QCoro::Task<Response> get(QUrl url, qint64 maxBytes = -1, int maxMs = -1);

private:
    QNetworkAccessManager m_manager;
};

} // namespace ql::ui
