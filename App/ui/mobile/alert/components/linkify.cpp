#include "ui/mobile/alert/components/linkify.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ql::alerts {
namespace {

QString escaped(QStringView text)
{
    return text.toString().toHtmlEscaped().replace(u'\n', u"<br>"_s);
}

QString anchor(const QString& href, const QString& shown)
{
    return u"<a href=\""_s + href.toHtmlEscaped() + u"\">"_s + shown.toHtmlEscaped() + u"</a>"_s;
}

} // namespace

QString linkify(const QString& text)
{
    // One pass over both kinds, so an address inside an e-mail address is never linked twice.
    static const QRegularExpression links(u"(?<mail>[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,})"
                                          u"|(?<web>\\b(?:(?:https?)://|www\\.)[^\\s<>\"]+)"_s,
                                          QRegularExpression::CaseInsensitiveOption);

    QString out;
    qsizetype done = 0;
    for (auto it = links.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString found = match.captured(0);
        // A sentence's full stop (or several) ends the text, not the address.
        while (found.endsWith(u'.'))
            found.chop(1);
        const bool hasScheme = found.contains(u"://"_s);
        if (hasScheme && found.section(u"://"_s, 1).isEmpty())
            continue; // a bare scheme is text
        out += escaped(QStringView(text).mid(done, match.capturedStart() - done));
        if (!match.captured(u"mail"_s).isEmpty()) {
            out += anchor(u"mailto:"_s + found, found);
        } else if (hasScheme) {
            out += anchor(found, found.section(u"://"_s, 1));
        } else {
            out += anchor(u"https://"_s + found, found);
        }
        done = match.capturedStart() + found.size();
    }
    out += escaped(QStringView(text).mid(done));
    return out;
}

} // namespace ql::alerts
