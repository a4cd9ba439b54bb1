/*
 * Keeps one open box per lower-cased name, so callers asking for the same name share one object.
 * Opening checks and creates the folder, reads the box's files and only then records the box, so a
 * failure on the way leaves the map unchanged. A box leaves the map through its close callback, or
 * with the others in closeAll().
 */
#include "ql_local_storage/box_store.h"

#include "kernel/private_files.h"
#include "kernel/random_source.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_error.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace ql {

BoxStore::~BoxStore()
{
    closeAll();
}

void BoxStore::setFolder(QString folder)
{
    // "/a/b//" becomes "/a/b"; the root "/" stays, as its length is 1.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    m_folder = std::move(folder);
}

void BoxStore::registerAdapter(std::shared_ptr<const BoxAdapter> adapter)
{
    m_adapters->add(std::move(adapter));
}

std::shared_ptr<Box> BoxStore::open(const QString& name, std::shared_ptr<const BoxCipher> cipher)
{
    const QString lowerName = name.toLower();
    // For an open box the given cipher is ignored.
    if (auto box = m_boxes.value(lowerName))
        return box;
    if (m_folder.isEmpty())
        throw BoxError(u"The box store has no folder: call init() with a folder before opening a box."_s);
    if (!makePrivateFolder(m_folder))
        throw BoxError(u"Cannot create the box folder "_s + m_folder);

    std::shared_ptr<Box> box(new Box(lowerName, m_folder, std::move(cipher), m_adapters));
    box->openFiles();
    box->m_onClose = [this, lowerName, raw = box.get()]() {
        // The raw pointer avoids a cycle: a shared pointer held by the box's own callback would
        // keep the box alive.
        if (m_boxes.value(lowerName).get() == raw)
            m_boxes.remove(lowerName);
    };
    m_boxes.insert(lowerName, box);
    return box;
}

bool BoxStore::isBoxOpen(const QString& name) const
{
    return m_boxes.contains(name.toLower());
}

std::shared_ptr<Box> BoxStore::box(const QString& name) const
{
    return m_boxes.value(name.toLower());
}

void BoxStore::closeAll()
{
    const auto boxes = m_boxes.values();
    for (const auto& box : boxes) {
        box->m_onClose = nullptr;
        box->close();
    }
    m_boxes.clear();
}

QByteArray BoxStore::generateSecureKey()
{
    return secureRandomBytes(32);
}

} // namespace ql
