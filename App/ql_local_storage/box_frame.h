#pragma once

#include "ql_local_storage/box_value.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace ql {

class BoxAdapters;
class BoxCipher;

/// One frame of a box file: a key and its value, or a deletion (no value).
struct BoxFrame {
    BoxKey key;
    std::optional<BoxValue> value;
    qint64 offset = 0;
    quint32 length = 0;
};

/// The frames of a box file that could be read, and where reading stopped.
struct BoxFileContents {
    std::vector<BoxFrame> frames;
    /// The end of the last whole frame; shorter than the file when its tail is damaged.
    qint64 validLength = 0;
};

/// Throws `BoxError` for a key that a frame cannot hold (a text over 255 UTF-8 bytes).
void checkBoxKey(const BoxKey& key);

/// The bytes of one frame: length, key kind, key, value (encrypted when `cipher` is given; empty for a
/// deletion) and the checksum.
QByteArray encodeBoxFrame(const BoxKey& key, const BoxValue* value, const BoxCipher* cipher,
                          const BoxAdapters& adapters);

/// Reads frames from the start of `file` until its end or the first frame that is cut short, has a bad
/// length, key kind or checksum. A frame with a good checksum whose value cannot be decoded throws
/// `BoxError`.
BoxFileContents readBoxFrames(QByteArrayView file, const BoxCipher* cipher, const BoxAdapters& adapters);

} // namespace ql
