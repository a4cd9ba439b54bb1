#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

namespace ql::net {

/// Whether sending a request with this method twice does what sending it once does (GET, HEAD, OPTIONS,
/// TRACE, DELETE). A POST, PUT or PATCH may create or change something each time it arrives.
bool isIdempotentMethod(QByteArrayView method);

/// A request body that can be read through once only. Qt's HTTP layer sends a request again by itself
/// when its connection closes before an answer (a kept-alive connection the server closed, or a server
/// that took the request and was cut off before answering); it first asks the body to start over, and a
/// body that refuses makes the request fail with `QNetworkReply::ContentReSendError` instead. Give it to
/// every request that must not arrive twice.
class OneShotBody final : public QIODevice {
public:
    /// Open for reading.
    explicit OneShotBody(QByteArray data, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool atEnd() const override { return pos() >= m_data.size(); }
    /// Always refused: the body goes out once.
    bool reset() override;
    /// Only forward.
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
};

} // namespace ql::net
