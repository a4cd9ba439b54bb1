#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <optional>

namespace ql::audio {

/// An audio source over a whole sound file held in memory.
class BufferAudioSource {
public:
    explicit BufferAudioSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    /// The bytes from `start` (0 when absent) up to `end` (the length when absent), not including it.
    /// A range outside the bytes throws ql::RangeError.
    QByteArray request(std::optional<qint64> start = std::nullopt, std::optional<qint64> end = std::nullopt) const;

    qint64 length() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

/// A source read as a random-access device: each read asks the source for the range it needs.
class BufferAudioDevice final : public QIODevice {
public:
    explicit BufferAudioDevice(std::shared_ptr<const BufferAudioSource> source, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_source->length(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<const BufferAudioSource> m_source;
};

} // namespace ql::audio
