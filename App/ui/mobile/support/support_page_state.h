#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ql::support {

/// The support page's view state: whether the verbose-logging row shows and its value when first
/// shown, whether the advanced support settings are enabled, the log bundle in progress, and the
/// connection test's verbose logging for the dialog's life.
class SupportPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool verboseRowVisible READ verboseRowVisible CONSTANT)
    Q_PROPERTY(bool verboseLogging READ verboseLogging NOTIFY verboseLoggingChanged)
    Q_PROPERTY(bool advancedEnabled READ advancedEnabled NOTIFY advancedEnabledChanged)
    Q_PROPERTY(bool zipping READ zipping NOTIFY zippingChanged)

public:
    /// Over the QML provider container.
    explicit SupportPageState(QObject* parent = nullptr);
    explicit SupportPageState(ProviderContainer* container, QObject* parent = nullptr);

    /// False when the managed "forceDebugLogging" is true.
    bool verboseRowVisible() const { return m_verboseRowVisible; }
    bool verboseLogging() const { return m_verboseLogging; }
    bool advancedEnabled() const { return m_advancedEnabled; }
    bool zipping() const { return m_zipping; }

    /// The row's switch: shows the value, then sets the filter and stores the flag.
    Q_INVOKABLE void setVerboseLogging(bool enabled);
    /// Five taps on "Logging": the advanced support settings on or off, fast polling kept.
    Q_INVOKABLE void toggleAdvancedSettings();
    /// Writes the log bundle; `logFilesZipped` follows, or an error line under "Failed to zip log files".
    Q_INVOKABLE void shareLogFiles();
    /// Hands "file:///<folder>" to the URL launcher.
    Q_INVOKABLE void openFolder(const QString& folder);
    /// The connection test's dialog opens: the stored flag is remembered and verbose logging goes on.
    Q_INVOKABLE void beginConnectionTest();
    /// Its dialog closed: the remembered flag comes back.
    Q_INVOKABLE void endConnectionTest();

signals:
    void verboseLoggingChanged();
    void advancedEnabledChanged();
    void zippingChanged();
    void logFilesZipped(const QString& folder);

private:
    void setZipping(bool zipping);
    void readAdvancedSettings();

    ProviderContainer* m_container = nullptr;
    Subscription m_advanced;
    bool m_verboseRowVisible = true;
    bool m_verboseLogging = false;
    bool m_advancedEnabled = false;
    bool m_zipping = false;
    bool m_rememberedVerbose = false;
    /// Connection tests still open (begin without end), so that only the first remembers.
    int m_openTests = 0;
};

} // namespace ql::support
