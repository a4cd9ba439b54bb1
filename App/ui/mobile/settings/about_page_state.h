#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::settings {

/// The about page (`AboutPage.qml`): the version text once the package information is read, and the
/// two legal pages, whose addresses are the hosts file's "termsOfUse" and "privacyPolicy".
class AboutPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Empty until the package information is read.
    Q_PROPERTY(QString version READ version NOTIFY changed)

public:
    explicit AboutPageState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit AboutPageState(ProviderContainer& container, QObject* parent = nullptr);

    QString version() const { return m_version; }

    /// Opens the terms-of-use page through the URL opener, titled `termsTitle`.
    Q_INVOKABLE void openTerms();
    /// Opens the privacy notice, titled `privacyTitle`.
    Q_INVOKABLE void openPrivacy();

    /// The hosts file's address of a legal page; empty when it names none.
    static QString legalPageAddress(const QString& member);

Q_SIGNALS:
    void changed();

private:
    void load();
    void openLegalPage(const QString& title, const QString& member);

    ProviderContainer* m_container = nullptr;
    QString m_version;
};

} // namespace ql::settings
