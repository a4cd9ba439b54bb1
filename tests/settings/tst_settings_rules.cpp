// The settings list's rules: which rows show for an organisation and its safety offers, and the texts
// of the theme, language and version rows.

#include "ui/mobile/settings/settings_rows.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::settings::SettingsRow;

namespace {

// Two table-driven tests and one plain test call the free functions of the settings namespace
// without a server, session or window. Small enums name the inputs in the table; organization()
// and offer() turn them into the values that showsSafetySettings() takes. Its answer goes into
// SettingsConditions, settingsRows() builds the list from that, and keys() reduces the list to
// text for comparison. The theme, language and version texts share one table, where a kind column
// picks the function to call.
enum class Org { none, plain, safetyOff, safetyOn };
enum class Offer { loading, falseValue, trueValue, failed };

// Yields three shapes of input: no settings object, settings whose safety sub-object is left at
// its default (plain), and settings with a safety sub-object whose switch is on or off. Keeping
// none and plain apart covers both levels at which the data can be missing.
std::optional<rest::QLOrganizationSettingsDto> organization(Org kind)
{
    if (kind == Org::none)
        return std::nullopt;
    rest::QLOrganizationSettingsDto settings;
    settings.organizationName = u"Harbour Trust"_s;
    if (kind == Org::safetyOff || kind == Org::safetyOn) {
        rest::QLOrganizationSafetySettings safety;
        safety.enableSafetyFeature = kind != Org::safetyOff;
        settings.organizationSafetySetting = safety;
    }
    return settings;
}

AsyncValue<bool> offer(Offer kind)
{
    switch (kind) {
    case Offer::loading:
        return AsyncValue<bool>::loading();
    case Offer::falseValue:
        return AsyncValue<bool>::data(false);
    case Offer::trueValue:
        return AsyncValue<bool>::data(true);
    case Offer::failed:
        return AsyncValue<bool>::error(std::make_exception_ptr(Exception("offline")));
    }
    // Reached only if kind holds a value outside the enumerators.
    return AsyncValue<bool>::loading();
}

// Keeps the list's order, so comparing the joined keys fails on a wrong order as well as on a
// missing or extra row.
QStringList keys(const QList<SettingsRow>& rows)
{
    QStringList list;
    for (const SettingsRow& row : rows)
        list.append(row.key);
    return list;
}

} // namespace

class TestSettingsRules : public QObject {
    Q_OBJECT

private slots:
    void rowsByOrganisationAndOffers_data()
    {
        // The enums travel through the table as int and are cast back after QFETCH.
        QTest::addColumn<int>("org");
        QTest::addColumn<bool>("locationOffered");
        QTest::addColumn<int>("duressCode");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("rows");
        const QString fixed = u"account language theme notifications about support"_s;
        // Both offers are true here and in the next two rows, so the organisation's side alone
        // keeps the safety row out.
        QTest::newRow("no organisation settings")
            << int(Org::none) << false << int(Offer::trueValue) << int(Offer::trueValue) << fixed;
        QTest::newRow("no safety sub-tree") << int(Org::plain) << false << int(Offer::trueValue) << int(Offer::trueValue)
                                            << fixed;
        QTest::newRow("safety feature off") << int(Org::safetyOff) << false << int(Offer::trueValue) << int(Offer::trueValue)
                                            << fixed;
        // From here the organisation allows safety and the offers decide. An offer that is
        // loading, false or failed counts as not offered.
        QTest::newRow("safety on, offers loading")
            << int(Org::safetyOn) << false << int(Offer::loading) << int(Offer::loading) << fixed;
        QTest::newRow("safety on, offers false")
            << int(Org::safetyOn) << false << int(Offer::falseValue) << int(Offer::falseValue) << fixed;
        QTest::newRow("safety on, offer failed")
            << int(Org::safetyOn) << false << int(Offer::failed) << int(Offer::loading) << fixed;
        // One true offer is enough, even while the other is still loading.
        QTest::newRow("safety on, duress code") << int(Org::safetyOn) << false << int(Offer::trueValue) << int(Offer::loading)
                                                << u"account language theme notifications safety about support"_s;
        QTest::newRow("safety on, emergency country")
            << int(Org::safetyOn) << false << int(Offer::falseValue) << int(Offer::trueValue)
            << u"account language theme notifications safety about support"_s;
        // The location row depends on its own flag: it appears for a plain organisation, while two
        // true offers still add no safety row.
        QTest::newRow("location features offered") << int(Org::plain) << true << int(Offer::trueValue) << int(Offer::trueValue)
                                                   << u"account location language theme notifications about support"_s;
        QTest::newRow("everything") << int(Org::safetyOn) << true << int(Offer::trueValue) << int(Offer::trueValue)
                                    << u"account location language theme notifications safety about support"_s;
    }

    void rowsByOrganisationAndOffers()
    {
        QFETCH(int, org);
        QFETCH(bool, locationOffered);
        QFETCH(int, duressCode);
        QFETCH(int, country);
        QFETCH(QString, rows);
        const auto settings = organization(Org(org));
        settings::SettingsConditions conditions;
        conditions.backgroundLocationOffered = locationOffered;
        conditions.safetySettingsShown = settings::showsSafetySettings(settings, offer(Offer(duressCode)), offer(Offer(country)));
        QCOMPARE(keys(settings::settingsRows(conditions)).join(u' '), rows);
    }

    void rowsOpenTheirRoutes()
    {
        // With both conditions true the order of the two braced values makes no difference, and
        // all eight rows come out.
        const auto rows = settings::settingsRows({true, true});
        QStringList routes;
        for (const SettingsRow& row : rows)
            routes.append(row.route);
        QCOMPARE(routes, (QStringList {u"/account"_s, u"/location"_s, u"/language"_s, u"/theme"_s, u"/notification"_s,
                                       u"/safetySetting"_s, u"/about"_s, u"/support"_s}));
        // Index 5 is the safety row, as account, location, language, theme and notifications take
        // 0 to 4.
        QCOMPARE(rows.at(5).objectName, u"safety-setting"_s);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("theme dark") << u"theme"_s << u"dark"_s << u"themeDark"_s;
        QTest::newRow("theme light") << u"theme"_s << u"light"_s << u"themeLight"_s;
        QTest::newRow("theme system") << u"theme"_s << u"system"_s << u"systemDefault"_s;
        QTest::newRow("theme never chosen") << u"theme"_s << u""_s << u"systemDefault"_s;
        QTest::newRow("English (UK) shows the language alone") << u"language"_s << u"en_GB"_s << u"English"_s;
        QTest::newRow("deprecated Hebrew code") << u"language"_s << u"iw"_s << u"עברית"_s;
        // This tag has a hyphen and en_GB above has an underscore, so both separators are covered.
        QTest::newRow("variant by tag") << u"language"_s << u"pt-BR"_s << u"Português (UE)"_s;
        QTest::newRow("unsupported language") << u"language"_s << u"xx"_s << u""_s;
        // The bar belongs to the test data alone: texts() splits 1.2.3|45 into version 1.2.3 and
        // build 45. In the next row nothing follows the bar, so the build is empty and the plus
        // sign must go too.
        QTest::newRow("version with build") << u"version"_s << u"1.2.3|45"_s << u"1.2.3+45"_s;
        QTest::newRow("version without build") << u"version"_s << u"1.2.3|"_s << u"1.2.3"_s;
    }

    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Theme inputs pass through themeModeFromName() first, so these rows check the name
        // parsing and the text key together. A kind other than theme or language ends in the
        // version branch.
        if (kind == u"theme"_s)
            QCOMPARE(settings::themeTextKey(ui::themeModeFromName(input)), expected);
        else if (kind == u"language"_s)
            QCOMPARE(settings::nativeLanguageOfLocale(input), expected);
        else
            QCOMPARE(settings::versionText({input.section(u'|', 0, 0), input.section(u'|', 1), u"org.quillorane.desktop"_s}),
                     expected);
    }
};

#include "tst_settings_rules.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSettingsRules)
