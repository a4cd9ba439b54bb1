#pragma once

#include "ql_local_storage/box.h"
#include "ql_local_storage/box_codec.h"

#include <QHash>
#include <QString>

#include <memory>

namespace ql {

class BoxCipher;

/// The store of boxes in one folder: opens boxes by name (lower-cased) and keeps them until closed,
/// and holds the registered record types. The folder is kept private to the member (0700, files 0600).
class BoxStore {
public:
    BoxStore() = default;
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    void setFolder(QString folder);
    const QString& folder() const { return m_folder; }

    /// Throws `BoxError` when the type id is taken or outside 0-223.
    void registerAdapter(std::shared_ptr<const BoxAdapter> adapter);
    bool isAdapterRegistered(int typeId) const { return m_adapters->contains(typeId); }

    /// Opens (or creates) the box, reading every frame of its file; an open box of that name is returned
    /// as it is. Throws `BoxError` without a folder, when another process holds the box, or when a frame
    /// cannot be decoded.
    std::shared_ptr<Box> open(const QString& name, std::shared_ptr<const BoxCipher> cipher);
    bool isBoxOpen(const QString& name) const;
    /// The open box of that name, or nullptr.
    std::shared_ptr<Box> box(const QString& name) const;
    void closeAll();

    /// 32 bytes from a cryptographically secure source.
    static QByteArray generateSecureKey();

private:
    QString m_folder;
    std::shared_ptr<BoxAdapters> m_adapters = std::make_shared<BoxAdapters>();
    QHash<QString, std::shared_ptr<Box>> m_boxes;
};

} // namespace ql
