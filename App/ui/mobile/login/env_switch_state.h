#pragma once

#include "core/app_flavor.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace ql {
class ProviderContainer;
}

namespace ql::login {

/// The environments the switch offers, as stored: "Environment.dev3", "Environment.qa1",
/// "Environment.prod".
QStringList switchableEnvironments();

/// The switch's explanation for a flavour: which environments push notifications work with.
QString envSwitchExplanation(AppFlavor flavor);

/// The hidden environment switch: the selection starts at the session's stored environment; Confirm
/// stores the selection and sets the region to us.
class EnvSwitchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QStringList environments READ environments CONSTANT)
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    /// Over the QML provider container.
    explicit EnvSwitchState(QObject* parent = nullptr);
    explicit EnvSwitchState(ProviderContainer* container, QObject* parent = nullptr);

    QString explanation() const { return m_explanation; }
    QStringList environments() const { return switchableEnvironments(); }
    QString selected() const { return m_selected; }
    void setSelected(const QString& environment);

    /// Stores the selected environment, then sets the device region and the API's region to us;
    /// `confirmed` follows.
    Q_INVOKABLE void confirm();

signals:
    void selectedChanged();
    void confirmed();

private:
    ProviderContainer* m_container = nullptr;
    QString m_explanation;
    QString m_selected;
};

} // namespace ql::login
