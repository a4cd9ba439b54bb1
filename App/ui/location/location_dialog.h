#pragma once

#include "core/location/ql_location.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QQuickItem;

namespace ql::location {

/// What the location dialog's "Open settings" does, and what its last press answered.
class LocationDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the location dialog's presenter")
    Q_PROPERTY(bool settingsOpened READ settingsOpened NOTIFY settingsOpenedChanged)

public:
    /// Asks the system to open the location settings; true when they were opened.
    using Opener = std::function<QCoro::Task<bool>()>;

    explicit LocationDialogState(Opener opener, QObject* parent = nullptr);

    /// Opens the settings and remembers whether that worked (the last press counts).
    Q_INVOKABLE void openSettings();
    bool settingsOpened() const { return m_settingsOpened; }
    int presses() const { return m_presses; }

signals:
    void settingsOpenedChanged();

private:
    Opener m_opener;
    bool m_settingsOpened = false;
    int m_presses = 0;
};

/// Shows "LocationDialog.qml" over `parent` and completes when the member closed it, with true when
/// the last press of "Open settings" opened the settings. False at once without a parent.
QCoro::Task<bool> showLocationDialog(QQmlEngine* engine, QPointer<QQuickItem> parent, LocationDialogState::Opener opener);

/// The facade's dialog presenter over a QML engine and the item the dialog covers; "Open settings" asks
/// the geolocation service of `ref`'s container.
LocationDialogPresenter qmlLocationDialogPresenter(Ref ref, QQmlEngine* engine, QPointer<QQuickItem> parent);

} // namespace ql::location
