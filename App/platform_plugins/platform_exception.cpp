/*
 * Builds the exception text from code and message, so "denied" with the message "no access" reads
 * "PlatformException(denied, no access)", and without a message "PlatformException(denied)".
 */
#include "platform_plugins/platform_exception.h"

using namespace Qt::StringLiterals;

namespace ql::platform_plugins {
namespace {

std::string describe(const QString& code, const std::optional<QString>& message)
{
    QString text = u"PlatformException("_s + code;
    if (message)
        text += u", "_s + *message;
    return (text + u')').toStdString();
}

} // namespace

// The base class is initialised first, so describe() reads code and message before they are moved
// into the members. The details are kept but do not appear in the text.
PlatformException::PlatformException(QString code, std::optional<QString> message, QVariant details)
    : ql::Exception(describe(code, message))
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
}

MissingPluginException::MissingPluginException(const QString& method, const QString& channel)
    : PlatformException(u"not-implemented"_s, u"No implementation found for method %1 on channel %2"_s.arg(method, channel))
{
}

} // namespace ql::platform_plugins
