/*
 * Turns attachment kinds into their text forms, all built on the one name function, so a new kind
 * needs an entry there and in the list of values.
 */
#include "core/message_attachment_type.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ql {

const QList<MessageAttachmentType>& messageAttachmentTypeValues()
{
    static const QList<MessageAttachmentType> values {MessageAttachmentType::image, MessageAttachmentType::audio};
    return values;
}

QString name(MessageAttachmentType type)
{
    switch (type) {
    case MessageAttachmentType::image:
        return u"image"_s;
    case MessageAttachmentType::audio:
        return u"audio"_s;
    }
    // Reached just for a number outside the enum; toString would then give the bare prefix.
    return {};
}

QString toString(MessageAttachmentType type)
{
    return u"MessageAttachmentType."_s + name(type);
}

QString upperCase(MessageAttachmentType type)
{
    return name(type).toUpper();
}

QString joinedUpperCase(const QList<MessageAttachmentType>& types)
{
    QStringList names;
    names.reserve(types.size());
    for (MessageAttachmentType type : types)
        names << upperCase(type);
    // An empty list gives an empty string.
    return names.join(u',');
}

} // namespace ql
