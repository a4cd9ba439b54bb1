#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace ql::support {

/// The developer tools' actions, one per button (fixed English). A failing action reaches the
/// unhandled-error handler, which logs it; nothing here ends the process.
class DeveloperTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList buttons READ buttons CONSTANT)

public:
    /// Over the QML provider container.
    explicit DeveloperTools(QObject* parent = nullptr);
    explicit DeveloperTools(ProviderContainer* container, QObject* parent = nullptr);

    /// The thirteen button labels, in order.
    static QStringList buttons();

    /// Runs the action of the button at `index` of `buttons()`.
    Q_INVOKABLE void run(int index);

    void copyFcmToken();
    /// This platform has no Apple push token: always "No APNS token", the clipboard left alone.
    void copyApnsToken();
    void unsubscribePush();
    void copySupportDirectory();
    /// Records a test crash report through the crash-report service; the process goes on.
    void forceCrash();
    void sendAnalyticsEvent();
    /// Toasts whether location services are on, the permission, the current position (a second try
    /// after a failure) and the last known one.
    void getDeviceLocation();
    void enableVerboseLogging();
    void writeLogEntryLevels();
    void testToast();
    void testErrorToast();
    /// Nothing to update on desktops.
    void updatePermissions() {}
    /// Pushes "/language" over the current page (and so over this dialog).
    void changeLanguage();

private:
    ProviderContainer* m_container = nullptr;
};

} // namespace ql::support
