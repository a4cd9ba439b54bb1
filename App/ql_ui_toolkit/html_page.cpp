/*
 * Builds a complete HTML document around a fragment. wrapInHtml hands the fragment to
 * linkAddresses, which copies the text between regular-expression matches unchanged and puts an
 * anchor around each match, then sets the result between a fixed head and closing lines.
 */
#include "ql_ui_toolkit/html_page.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace ql::ui {

namespace {

const QRegularExpression& bareAddress()
{
    // One per thread: a long page is prepared off the UI thread.
    static thread_local const QRegularExpression expression(
        QString::fromUtf8(
            R"re((?<!["']>|["'])(?:(?:https?:\/\/)|(?<!\/\/)www\.|(?:https?::\/\/)www\.)(?:[a-zA-Z0-9_-]+\.)+\w+(?:\/[a-z0-9\-._~:\/?#[\]@!$&'()*+,;=%]*)?)re"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption
            | QRegularExpression::DotMatchesEverythingOption);
    return expression;
}

QString linkAddresses(const QString& fragment)
{
    QString result;
    qsizetype last = 0;
    auto matches = bareAddress().globalMatch(fragment);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString address = match.captured(0);
        result += QStringView(fragment).mid(last, match.capturedStart(0) - last);
        result += u"<a target=\"_blank\" href=\""_s + address + u"\">"_s + address + u"</a>"_s;
        last = match.capturedEnd(0);
    }
    result += QStringView(fragment).mid(last);
    return result;
}

} // namespace

QString wrapInHtml(const QString& fragment)
{
    const QStringList lines {
        u"<!DOCTYPE html>"_s,
        u"<html>"_s,
        u"  <head><meta charset=\"UTF-8\" name=\"viewport\" content=\"width=device-width, initial-scale=1.0, "
        u"user-scalable=yes\"> <style>img{max-width: 100%; width:auto; height:auto;}</style></head>"_s,
        u"  <body>"_s,
        u"    <div>"_s,
        u"      "_s + linkAddresses(fragment),
        u"    </div>"_s,
        u"  </body>"_s,
        u"</html>"_s,
    };
    return lines.join(u'\n');
}

} // namespace ql::ui
