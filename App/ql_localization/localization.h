#pragma once

#include "ql_localization/l10n_generated.h"
#include "ql_localization/language.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace ql {

/// The localisation scope of the app: the `L10n` of the current locale for every page, rebuilt when
/// the member's choice (or, while following the system, the system's languages) changes. Pages read
/// `Localization.l10n.<key>`; the bindings follow a change of language without a restart.
class Localization : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ql::L10n* l10n READ l10n NOTIFY l10nChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY l10nChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY l10nChanged)
    Q_PROPERTY(QString selectedLanguage READ selectedLanguage NOTIFY l10nChanged)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)

public:
    /// `systemLocales` are the system's preferred locales, used while the member follows the system.
    explicit Localization(Language& language, QStringList systemLocales, QObject* parent = nullptr);
    ~Localization() override;

    L10n* l10n() const { return m_l10n.get(); }
    QString localeName() const { return m_l10n->localeName(); }
    /// Right to left for ar, he and ur.
    Qt::LayoutDirection layoutDirection() const;
    /// The chosen tag, or empty text while the member follows the system.
    QString selectedLanguage() const;
    QStringList supportedLocales() const;

    /// Chooses a locale by tag ("fr", "en-GB"); empty text follows the system.
    Q_INVOKABLE void switchLocale(const QString& tag);
    Q_INVOKABLE QString translatedLanguageName(const QString& tag) const;
    Q_INVOKABLE QString nativeLanguageName(const QString& tag) const;

    void setSystemLocales(QStringList systemLocales);
    /// Follows `language` from now on (the app shell hands over the one over the general box).
    void setLanguage(Language& language);

    /// The texts of the current locale: those of the app's instance, else English.
    static const L10n& current();

    /// The instance that QML's singleton hands out (owned by C++).
    static void setInstance(Localization* instance);
    static Localization* create(QQmlEngine*, QJSEngine*);

Q_SIGNALS:
    void l10nChanged();

private:
    void reload();

    Language* m_language;
    QStringList m_systemLocales;
    std::unique_ptr<L10n> m_l10n;
};

} // namespace ql
