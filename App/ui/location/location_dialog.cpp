#include "ui/location/location_dialog.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace ql::location {

namespace {

/// Tells when the popup it watches has closed for good (not when it steps aside for a page in front) or gone.
class ClosedWatch final : public QObject {
    Q_OBJECT
public:
    explicit ClosedWatch(QObject* popup)
    {
        connect(popup, SIGNAL(finished()), this, SLOT(finish()));
        connect(popup, &QObject::destroyed, this, &ClosedWatch::finish);
    }
    bool done = false;

signals:
    void finished();

public slots:
    void finish()
    {
        if (done)
            return;
        done = true;
        emit finished();
    }
};

} // namespace

LocationDialogState::LocationDialogState(Opener opener, QObject* parent) : QObject(parent), m_opener(std::move(opener)) {}

void LocationDialogState::openSettings()
{
    ++m_presses;
    spawn(this, m_opener(), [this](bool opened) {
        m_settingsOpened = opened;
        emit settingsOpenedChanged();
    });
}

QCoro::Task<bool> showLocationDialog(QQmlEngine* engine, QPointer<QQuickItem> parent, LocationDialogState::Opener opener)
{
    if (!engine || !parent)
        co_return false;
    auto state = std::make_unique<LocationDialogState>(std::move(opener));
    QQmlComponent component(engine, QUrl(u"qrc:/qt/qml/Quillorane/Location/LocationDialog.qml"_s));
    QPointer<QObject> dialog(
        component.createWithInitialProperties({{u"dialogState"_s, QVariant::fromValue<QObject*>(state.get())},
                                               {u"parent"_s, QVariant::fromValue<QObject*>(parent.data())}}));
    if (!dialog) {
        Log::e(u"QlLocation"_s, u"The location dialog could not be made: "_s + component.errorString());
        co_return false;
    }
    // Owned by the item it covers, so it goes with it. Made at the window's root, it stands on no page: it
    // goes with the page in front when it opens, stepping aside while another page is in front of that one.
    dialog->setParent(parent.data());
    ClosedWatch watch(dialog.data());
    QMetaObject::invokeMethod(dialog.data(), "open");
    if (!watch.done)
        co_await qCoro(&watch, &ClosedWatch::finished);
    if (dialog)
        dialog->deleteLater();
    co_return state->settingsOpened();
}

LocationDialogPresenter qmlLocationDialogPresenter(Ref ref, QQmlEngine* engine, QPointer<QQuickItem> parent)
{
    return [ref, engine, parent]() -> QCoro::Task<bool> {
        const auto geolocation = ref.read(platform::geolocationPlatformProvider);
        LocationDialogState::Opener opener = [geolocation] { return geolocation->openAppSettings(); };
        co_return co_await showLocationDialog(engine, parent, std::move(opener));
    };
}

} // namespace ql::location

#include "location_dialog.moc"
