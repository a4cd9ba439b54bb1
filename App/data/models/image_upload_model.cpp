/*
 * Ties the id and size of ImageUploadModel to their JSON keys.
 */
#include "data/models/image_upload_model.h"

#include "kernel/json/record_impl.h"

namespace ql::data {

QL_RECORD_DEFINE(ImageUploadModel, optional("id", &ImageUploadModel::id), optional("size", &ImageUploadModel::size));

} // namespace ql::data
