/*
 * Turns a tone setting into a playing sound. The two setting functions replace "default" with a
 * file name, toneAssetKey checks the name against the bundled table, and playPriorityTone loads
 * the bytes through the overridable bundle provider and hands them to the player.
 */
#include "core/audio/alert_tones.h"

#include "core/audio/audio_player.h"
#include "core/audio/buffer_audio_source.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace ql::audio {

namespace {
const QString kSounds = u"assets/sounds/"_s;
} // namespace

QByteArray ResourceAssetBundle::load(const QString& key) const
{
    // The ":/" prefix selects Qt's compiled-in resources: "assets/sounds/Alarm.wav" is opened as
    // ":/assets/sounds/Alarm.wav".
    QFile file(u":/"_s + key);
    if (!file.open(QIODevice::ReadOnly))
        throw ArgumentError("Unable to load asset: " + key.toStdString());
    return file.readAll();
}

const Provider<std::shared_ptr<AssetBundle>> rootBundleProvider("rootBundleProvider", [](Ref&) -> std::shared_ptr<AssetBundle> {
    return std::make_shared<ResourceAssetBundle>();
});

const QStringList& bundledToneNames()
{
    static const QStringList names {u"Alarm.wav"_s,          u"Bulletin.wav"_s, u"Chord.wav"_s, u"Electronic Alarm.wav"_s,
                                    u"Ethereal Bells.wav"_s, u"Keyboard.wav"_s, u"Memo.wav"_s};
    return names;
}

QString toneAssetKey(const QString& name)
{
    // The name only picks an entry of the table: nothing the server sends becomes part of a path.
    if (!bundledToneNames().contains(name))
        throw ArgumentError("No bundled tone is named \"" + name.toStdString() + "\"");
    return kSounds + name;
}

QString priorityToneName(const QString& prioritySound)
{
    // Only "default" is replaced; other text, "None" included, passes through unchecked until
    // playPriorityTone handles it.
    return prioritySound == u"default"_s ? u"Bulletin.wav"_s : prioritySound;
}

QString criticalToneName(const QString& criticalSound)
{
    return criticalSound == u"default"_s ? u"Alarm.wav"_s : criticalSound;
}

QCoro::Task<void> playPriorityTone(Ref ref, std::shared_ptr<AudioPlayer> player, QString name)
{
    // Tested before the lookup: "None" is not in the table, so it would otherwise be logged as a
    // failure.
    if (name == u"None"_s)
        co_return;
    std::exception_ptr failure;
    try {
        const QByteArray bytes = ref.read(rootBundleProvider)->load(toneAssetKey(name));
        // Awaited so that play starts only on a taken sound; a throw here skips play.
        co_await player->setAudioSource(std::make_shared<const BufferAudioSource>(bytes));
        player->play();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::w(u"tag"_s, u"Error playing tone "_s + QString::fromStdString(describe(failure)), failure);
}

} // namespace ql::audio
