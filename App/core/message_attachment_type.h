#pragma once

#include <QList>
#include <QString>

namespace ql {

/// The kinds of attachment an alert can carry.
enum class MessageAttachmentType { image, audio };

/// Every kind, image first.
const QList<MessageAttachmentType>& messageAttachmentTypeValues();

/// The bare name: "image" or "audio".
QString name(MessageAttachmentType type);

/// The text form: "MessageAttachmentType." followed by the name.
QString toString(MessageAttachmentType type);

/// The name in capitals: "IMAGE" or "AUDIO".
QString upperCase(MessageAttachmentType type);

/// The capitalised names joined by a comma, as the message list sends them ("IMAGE,AUDIO" for all).
QString joinedUpperCase(const QList<MessageAttachmentType>& types = messageAttachmentTypeValues());

} // namespace ql
