#include "kernel/net/one_shot_body.h"

#include <cstring>

namespace ql::net {

bool isIdempotentMethod(QByteArrayView method)
{
    for (const QByteArrayView safe : {"GET", "HEAD", "OPTIONS", "TRACE", "DELETE"}) {
        if (method.compare(safe, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

OneShotBody::OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), m_data(std::move(data))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool OneShotBody::reset()
{
    // Qt asks only to send the body again (a re-send, or a redirect that keeps the body): never before
    // its first send, and an empty body is never read, so "not read yet" proves nothing.
    return false;
}

bool OneShotBody::seek(qint64 position)
{
    // Only forward: a read position moved back would send bytes a second time.
    if (position < pos() || position > m_data.size())
        return false;
    return QIODevice::seek(position);
}

qint64 OneShotBody::readData(char* data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, m_data.size() - pos());
    if (count <= 0)
        return count < 0 ? -1 : 0;
    std::memcpy(data, m_data.constData() + pos(), std::size_t(count));
    return count;
}

} // namespace ql::net
