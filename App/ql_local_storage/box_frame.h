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
    /// Reading stopped at a batch that a crash cut short (not at a damaged frame).
    bool batchCutShort = false;
};

/// Throws `BoxError` for a key that a frame cannot hold (a text over 255 UTF-8 bytes) or that the store
/// keeps for itself (a text beginning with U+0000).
void checkBoxKey(const BoxKey& key);

/// The bytes of one frame: length, key kind, key, value (encrypted when `cipher` is given; empty for a
/// deletion) and the checksum.
QByteArray encodeBoxFrame(const BoxKey& key, const BoxValue* value, const BoxCipher* cipher, const BoxAdapters& adapters);

/// The frame that opens a batch of `frameCount` frames (two or more) written with one append: a deletion
/// of the reserved key "\u0000batch:<count>". A reader that knows it takes the batch only when all its
/// frames are whole; any other reader deletes a key that never exists, so the file stays readable by
/// the plain frame rules.
QByteArray encodeBoxBatchHeader(int frameCount, const BoxCipher* cipher);

/// Reads frames from the start of `file` until its end or the first frame that is cut short, has a bad
/// length, key kind or checksum; a batch whose frames are not all whole stops the reading at its header,
/// so a batch cut by a crash is dropped as a whole. A frame with a good checksum whose value cannot be
/// decoded throws `BoxError`.
BoxFileContents readBoxFrames(QByteArrayView file, const BoxCipher* cipher, const BoxAdapters& adapters);

} // namespace ql
