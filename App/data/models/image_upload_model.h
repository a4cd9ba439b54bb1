#pragma once

#include "kernel/json/record.h"

namespace ql::data {

/// The answer of an image upload: the stored picture's resource id, which a reply or a new message then
/// names, and its size (any JSON number, integer part kept).
struct ImageUploadModel {
    std::optional<QString> id;
    std::optional<qint64> size;
    QL_RECORD(ImageUploadModel);
};

} // namespace ql::data
