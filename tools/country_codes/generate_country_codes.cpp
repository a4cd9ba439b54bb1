// Writes the country list asset from Debian's data: codes and English names from iso-codes, native
// names from Qt's locale data (in the territory's likely language, from ICU's likely subtags), calling
// codes from libphonenumber's metadata. Run only to refresh the
// committed asset (see README.md); nothing of it is part of the program.

#include <phonenumbers/phonenumberutil.h>
#include <unicode/uloc.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>

#include <map>

namespace {

// The territory's likely language ("und_CH" gives "de_Latn_CH"), as ICU's likely subtags have it.
QLocale likelyLocale(const QString& code)
{
    UErrorCode status = U_ZERO_ERROR;
    char likely[ULOC_FULLNAME_CAPACITY] = {};
    uloc_addLikelySubtags(("und_" + code.toStdString()).c_str(), likely, sizeof likely, &status);
    if (U_FAILURE(status))
        return QLocale::c();
    return QLocale(QString::fromLatin1(likely));
}

QString nativeName(const QString& code, const QString& englishName)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    const QLocale locale = likelyLocale(code);
    const QString native = locale.nativeTerritoryName();
    // Without locale data for the territory Qt falls back to another one: keep the English name.
    return territory != QLocale::AnyTerritory && locale.territory() == territory && !native.isEmpty() ? native : englishName;
}

// Escapes a text as a JSON string (keeps non-ASCII characters as they are).
QString quoted(const QString& text)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact));
    return json.mid(1, json.size() - 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: generate_country_codes <iso_3166-1.json> <output.json>\n";
        return 2;
    }
    QFile input(args[1]);
    if (!input.open(QIODevice::ReadOnly)) {
        err << "cannot read " << args[1] << '\n';
        return 1;
    }
    const QJsonArray countries = QJsonDocument::fromJson(input.readAll()).object().value(QStringLiteral("3166-1")).toArray();
    if (countries.isEmpty()) {
        err << args[1] << " holds no countries\n";
        return 1;
    }

    const auto* phone = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    std::map<QString, QString> lines; // by code, so the file is in code order
    for (const auto& entry : countries) {
        const QJsonObject country = entry.toObject();
        const QString code = country.value(QStringLiteral("alpha_2")).toString();
        const QString name =
            country.value(QStringLiteral("common_name")).toString(country.value(QStringLiteral("name")).toString());
        const int callingCode = phone->GetCountryCodeForRegion(code.toStdString());
        if (code.size() != 2 || name.isEmpty() || callingCode == 0) {
            err << "skipped " << code << " (" << name << "): no calling code\n";
            continue;
        }
        lines[code] = QStringLiteral("  %1: {\"name\": %2, \"native\": %3, \"phone\": \"%4\"}")
                          .arg(quoted(code), quoted(name), quoted(nativeName(code, name)), QString::number(callingCode));
    }

    QSaveFile output(args[2]);
    if (!output.open(QIODevice::WriteOnly)) {
        err << "cannot write " << args[2] << '\n';
        return 1;
    }
    QStringList body;
    for (const auto& [code, line] : lines)
        body << line;
    output.write("{\n" + body.join(QStringLiteral(",\n")).toUtf8() + "\n}\n");
    if (!output.commit()) {
        err << "cannot write " << args[2] << '\n';
        return 1;
    }
    err << lines.size() << " countries written to " << args[2] << '\n';
    return 0;
}
