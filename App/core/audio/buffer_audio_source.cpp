/*
 * Serves byte ranges of an in-memory sound, directly or through a QIODevice that turns each read
 * into a range request.
 */
#include "core/audio/buffer_audio_source.h"

#include "kernel/errors.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ql::audio {

QByteArray BufferAudioSource::request(std::optional<qint64> start, std::optional<qint64> end) const
{
    const qint64 from = start.value_or(0);
    const qint64 to = end.value_or(m_bytes.size());
    // With 10 bytes, 4 to 10 gives six bytes, 10 to 10 gives none and 4 to 11 throws.
    if (from < 0 || to < from || to > m_bytes.size())
        throw RangeError("Byte range " + std::to_string(from) + "-" + std::to_string(to) + " is outside the "
                         + std::to_string(m_bytes.size()) + " bytes of the source");
    return m_bytes.mid(from, to - from);
}

BufferAudioDevice::BufferAudioDevice(std::shared_ptr<const BufferAudioSource> source, QObject* parent)
    : QIODevice(parent), m_source(std::move(source))
{
}

qint64 BufferAudioDevice::readData(char* data, qint64 maxSize)
{
    const qint64 from = pos();
    // Clamped to the length so that request does not throw near the end: at position 8 of 10, a
    // read of 5 yields 2 bytes.
    const qint64 to = std::min(m_source->length(), from + maxSize);
    if (from >= to)
        return 0;
    const QByteArray piece = m_source->request(from, to);
    std::memcpy(data, piece.constData(), static_cast<size_t>(piece.size()));
    return piece.size();
}

} // namespace ql::audio
