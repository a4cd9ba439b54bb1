/*
 * Maps the file and place types to JSON and picks out an alert's rich-text attachment from its
 * media type and name.
 */
#include "data/models/message/message_files.h"

#include "kernel/json/record_impl.h"

using namespace Qt::StringLiterals;

namespace ql::data {

QL_RECORD_DEFINE(MetadataModel, optional("contentType", &MetadataModel::contentType));

QL_RECORD_DEFINE(ImageModel, optional("id", &ImageModel::id), optional("name", &ImageModel::name),
                 optional("metadata", &ImageModel::metadata));

QL_RECORD_DEFINE(AttachmentModel, optional("id", &AttachmentModel::id), optional("name", &AttachmentModel::name),
                 optional("metadata", &AttachmentModel::metadata));

QL_RECORD_DEFINE(AudioModel, optional("id", &AudioModel::id), optional("name", &AudioModel::name),
                 optional("metadata", &AudioModel::metadata));

QL_RECORD_DEFINE(LocationModel, optional("longitude", &LocationModel::longitude), optional("latitude", &LocationModel::latitude));

bool AttachmentModel::isRichText() const
{
    // Presence is tested before each dereference, and an absent contentType compares unequal, so
    // missing data gives false. With "text/html", "note_RTF.html" matches but "note_rtf.html" does
    // not.
    return metadata && metadata->contentType == u"text/html"_s && name && name->contains(u"RTF"_s, Qt::CaseSensitive);
}

} // namespace ql::data
