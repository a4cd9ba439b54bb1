#pragma once

// The stored files and the place attached to an alert. Every member is optional.

#include "kernel/json/record.h"

namespace ql::data {

/// The media type of a stored file, such as "text/html".
struct MetadataModel {
    std::optional<QString> contentType;
    QL_RECORD(MetadataModel);
};

/// A picture of an alert or reply.
struct ImageModel {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<MetadataModel> metadata;
    QL_RECORD(ImageModel);
};

/// An attached file of an alert or reply; one of them may be the alert's rich-text version.
struct AttachmentModel {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<MetadataModel> metadata;

    /// The rich-text version: media type exactly "text/html" and "RTF" (in capitals) in the name.
    bool isRichText() const;

    QL_RECORD(AttachmentModel);
};

/// An audio recording of an alert or reply.
struct AudioModel {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<MetadataModel> metadata;
    QL_RECORD(AudioModel);
};

/// A point; longitude comes first, also in JSON.
struct LocationModel {
    std::optional<double> longitude;
    std::optional<double> latitude;
    QL_RECORD(LocationModel);
};

} // namespace ql::data
