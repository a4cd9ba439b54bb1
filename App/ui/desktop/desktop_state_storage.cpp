/*
 * Turns window bounds into a line of four comma-separated numbers and back, and keeps that line
 * and the maximised flag under two keys of the key-value storage. Text that does not parse, or a
 * stored value of another type, is read as no bounds. Whether bounds still fit a screen is a
 * separate check, which the caller runs on what was read.
 */
#include "ui/desktop/desktop_state_storage.h"

#include "core/http_client/session_providers.h"
#include "kernel/errors.h"
#include "kernel/json/codec.h"
#include "kernel/providers/provider_container.h"
#include "ql_local_storage/key_value_storage.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace ql::desktop {

namespace {
const QString kBoundsKey = u"window_bounds"_s;
const QString kMaximisedKey = u"window_maximised"_s;
} // namespace

QString windowBoundsText(const QRectF& bounds)
{
    return QStringList {json::realText(bounds.left()), json::realText(bounds.top()), json::realText(bounds.right()),
                        json::realText(bounds.bottom())}
        .join(u',');
}

std::optional<QRectF> parseWindowBounds(const QString& text)
{
    const QStringList parts = text.split(u',');
    // Empty text splits into one empty part, so it is turned away here as well.
    if (parts.size() < 4)
        return std::nullopt;
    double numbers[4] = {};
    // The loop runs past the fourth part: "10,20,450,870,5" gives a 440 × 850 rectangle at 10,20,
    // while "10,20,450,870,x" gives none.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const double value = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        if (i < 4)
            numbers[i] = value;
    }
    // Swapped edges give a negative width or height here; validWindowBounds then refuses them by
    // its size test.
    return QRectF(QPointF(numbers[0], numbers[1]), QPointF(numbers[2], numbers[3]));
}

std::optional<QRectF> validWindowBounds(const std::optional<QRectF>& bounds, const QList<platform::ScreenInfo>& screens)
{
    if (!bounds || bounds->width() < kMinimumWindowSize.width() || bounds->height() < kMinimumWindowSize.height())
        return std::nullopt;
    const QPointF corners[] = {bounds->topLeft(), bounds->topRight(), bounds->bottomLeft(), bounds->bottomRight()};
    for (const platform::ScreenInfo& screen : screens) {
        const QRectF& frame = screen.frame;
        // With a factor of 1.5 and a frame of 1920 × 1080 at the origin, a bottom edge at 650
        // scales to 975 and passes, while 720 scales to 1080 and fails. A window lying across two
        // screens fails on both.
        const bool inside = std::all_of(std::begin(corners), std::end(corners), [&](const QPointF& corner) {
            const double x = corner.x() * screen.scaleFactor;
            const double y = corner.y() * screen.scaleFactor;
            return frame.left() <= x && x < frame.right() && frame.top() <= y && y < frame.bottom();
        });
        if (inside)
            return bounds;
    }
    return std::nullopt;
}

DesktopStateStorage::DesktopStateStorage(std::shared_ptr<KeyValueStorage> storage) : m_storage(std::move(storage)) {}

std::optional<QRectF> DesktopStateStorage::getWindowBounds() const
{
    try {
        return parseWindowBounds(m_storage->getString(kBoundsKey));
    } catch (const TypeError&) {
        return std::nullopt; // something other than text
    }
}

// The bounds come by value and the storage pointer is copied, so the write does not depend on this
// object while it waits.
QCoro::Task<void> DesktopStateStorage::saveWindowBounds(QRectF bounds)
{
    const std::shared_ptr<KeyValueStorage> storage = m_storage;
    co_await storage->putString(kBoundsKey, windowBoundsText(bounds));
}

bool DesktopStateStorage::isMaximised() const
{
    return m_storage->getBool(kMaximisedKey, false);
}

QCoro::Task<void> DesktopStateStorage::saveIsMaximised(bool maximised)
{
    const std::shared_ptr<KeyValueStorage> storage = m_storage;
    co_await storage->putString(kMaximisedKey, maximised);
}

const Provider<std::shared_ptr<DesktopStateStorage>> desktopStateStorageProvider("desktopStateStorageProvider", [](Ref& ref) {
    return std::make_shared<DesktopStateStorage>(ref.read(session::keyValueStorageProvider));
});

} // namespace ql::desktop
