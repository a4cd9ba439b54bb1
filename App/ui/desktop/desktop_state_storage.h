#pragma once

#include "kernel/providers/provider.h"
#include "platform/window_manager/window_manager.h"

#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {
class KeyValueStorage;
}

namespace ql::desktop {

/// Window geometry in logical pixels.
inline constexpr QSizeF kDefaultWindowSize {440, 850};
inline constexpr QSizeF kMinimumWindowSize {350, 300};

/// "left,top,right,bottom", each number in the shortest form that reads back exactly, whole numbers
/// with ".0" ("120.0,40.0,560.0,890.0").
QString windowBoundsText(const QRectF& bounds);
/// The rectangle of such a text; none when it is empty, has fewer than four numbers or a part that is
/// not a finite number. Parts after the fourth must be numbers too and are ignored.
std::optional<QRectF> parseWindowBounds(const QString& text);

/// The stored bounds when they can be used: at least the minimum size, and on one screen all four
/// corners (scaled by the screen's factor) inside its frame, whose right and bottom edges are outside.
std::optional<QRectF> validWindowBounds(const std::optional<QRectF>& bounds, const QList<platform::ScreenInfo>& screens);

/// The window's bounds ("window_bounds") and maximised state ("window_maximised") in the general
/// key-value storage.
class DesktopStateStorage {
public:
    explicit DesktopStateStorage(std::shared_ptr<KeyValueStorage> storage);

    std::optional<QRectF> getWindowBounds() const;
    QCoro::Task<void> saveWindowBounds(QRectF bounds);
    /// False when nothing, or something other than a Boolean, is stored.
    bool isMaximised() const;
    QCoro::Task<void> saveIsMaximised(bool maximised);

private:
    std::shared_ptr<KeyValueStorage> m_storage;
};

/// The window state's storage over the session's key-value storage.
extern const Provider<std::shared_ptr<DesktopStateStorage>> desktopStateStorageProvider;

} // namespace ql::desktop
