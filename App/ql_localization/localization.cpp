/*
 * Publishes the texts of the current locale to QML and C++ and swaps them when the locale changes.
 * Language holds the choice; its stateChanged signal runs reload, which picks the locale, creates
 * the L10n for it and emits l10nChanged. A call to switchLocale therefore reaches the texts
 * through Language and that signal, not directly. The system locales are consulted when there is
 * no supported choice.
 */
#include "ql_localization/localization.h"

#include "kernel/qml_setup.h"
#include "ql_localization/language_util.h"
#include "ql_localization/locale_id.h"
#include "ql_localization/lookup_l10n.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace ql {

Localization::Localization(Language& language, QStringList systemLocales, QObject* parent)
    : QObject(parent), m_language(&language), m_systemLocales(std::move(systemLocales))
{
    // Must run before anything reads the object, since localeName and translatedLanguageName
    // dereference m_l10n without a check.
    reload();
    connect(m_language, &Language::stateChanged, this, &Localization::reload);
}

Localization::~Localization() = default;

Qt::LayoutDirection Localization::layoutDirection() const
{
    const QString language = LocaleId::parse(localeName()).language;
    const bool rightToLeft = language == u"ar" || language == u"he" || language == u"ur";
    return rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
}

QString Localization::selectedLanguage() const
{
    return m_language->state() ? m_language->state()->tag() : QString();
}

QStringList Localization::supportedLocales() const
{
    return supportedLocaleTags();
}

void Localization::switchLocale(const QString& tag)
{
    if (tag.isEmpty()) {
        m_language->switchLocale(std::nullopt);
        return;
    }
    const LocaleId locale = LocaleId::parse(tag);
    // The test uses the tag without its script, so "zh-Hant-TW" is taken as zh-TW, while "fr-BE"
    // changes nothing.
    if (!supportedLocaleTags().contains(locale.tag()))
        return; // only the 32 locales can be chosen
    m_language->switchLocale(LocaleId {locale.language, {}, locale.country});
}

QString Localization::translatedLanguageName(const QString& tag) const
{
    return LanguageUtil::languageCodeToTranslatedLanguage(tag, *m_l10n);
}

QString Localization::nativeLanguageName(const QString& tag) const
{
    return LanguageUtil::languageCodeToNativeLanguage(tag).value_or(QString());
}

void Localization::setSystemLocales(QStringList systemLocales)
{
    m_systemLocales = std::move(systemLocales);
    if (!m_language->state())
        reload();
}

void Localization::setLanguage(Language& language)
{
    if (m_language == &language)
        return;
    disconnect(m_language, &Language::stateChanged, this, &Localization::reload);
    m_language = &language;
    connect(m_language, &Language::stateChanged, this, &Localization::reload);
    reload();
}

void Localization::reload()
{
    LocaleId locale;
    if (m_language->state() && isSupportedLocale(*m_language->state())) {
        locale = *m_language->state();
    } else {
        QList<LocaleId> preferred;
        for (const QString& tag : std::as_const(m_systemLocales))
            preferred << LocaleId::parse(tag);
        locale = resolveLocale(preferred);
    }
    // The old object stays alive until the new one is published: bindings may still read it.
    std::unique_ptr<L10n> previous = std::move(m_l10n);
    m_l10n = lookupL10n(locale);
    // The unique_ptr owns the object, so the QML engine must not take it over and delete it as
    // well.
    QQmlEngine::setObjectOwnership(m_l10n.get(), QQmlEngine::CppOwnership);
    // Layout direction belongs to a GUI application, hence the cast. It is derived from the name
    // of the new m_l10n, so this has to follow the assignment above.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(layoutDirection());
    Q_EMIT l10nChanged();
    // deleteLater waits for the event loop, so code still running with the old texts can finish.
    if (previous)
        previous.release()->deleteLater();
}

const L10n& Localization::current()
{
    // Fetch the texts anew for each use: reload replaces the object, and a reference kept across a
    // language change would dangle once the old one is deleted.
    if (Localization* localization = QmlSingletonInstance<Localization>::get(); localization && localization->l10n())
        return *localization->l10n();
    static const std::unique_ptr<L10n> english = lookupL10n(LocaleId::parse(QStringLiteral("en")));
    return *english;
}

void Localization::setInstance(Localization* localization)
{
    QmlSingletonInstance<Localization>::set(localization);
}

Localization* Localization::create(QQmlEngine*, QJSEngine*)
{
    return QmlSingletonInstance<Localization>::forQml();
}

} // namespace ql
