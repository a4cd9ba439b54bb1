#pragma once

#include "kernel/providers/provider.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::audio {

class AudioPlayer;

/// The application's bundled assets, read by key ("assets/sounds/Alarm.wav").
class AssetBundle {
public:
    virtual ~AssetBundle() = default;
    /// The asset's bytes; ql::ArgumentError when the bundle has no such asset.
    virtual QByteArray load(const QString& key) const = 0;
};

/// The assets compiled into the application.
class ResourceAssetBundle final : public AssetBundle {
public:
    QByteArray load(const QString& key) const override;
};

extern const Provider<std::shared_ptr<AssetBundle>> rootBundleProvider;

/// The alert tones the application carries, by the names the member's sound settings use.
const QStringList& bundledToneNames();

/// The asset key of a tone: "assets/sounds/" and the name, for a name of the bundled table only; any
/// other name (a path among them) throws ql::ArgumentError.
QString toneAssetKey(const QString& name);

/// The tone for a high-priority alert's page: "default" is "Bulletin.wav".
QString priorityToneName(const QString& prioritySound);
/// The tone for the emergency window: "default" is "Alarm.wav".
QString criticalToneName(const QString& criticalSound);

/// Plays a named tone on `player`: "None" plays nothing; otherwise the bundled tone is handed to the
/// player, and once taken it starts playing (not waited for). Any failure is logged as a warning
/// ("Error playing tone …") and goes no further.
QCoro::Task<void> playPriorityTone(Ref ref, std::shared_ptr<AudioPlayer> player, QString name);

} // namespace ql::audio
