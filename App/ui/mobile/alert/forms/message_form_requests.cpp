/*
 * Gives C++ callers and QML the same process-wide object, so a request emitted on one side reaches
 * listeners on the other.
 */
#include "ui/mobile/alert/forms/message_form_requests.h"

#include <QJSEngine>

namespace ql::alerts {

MessageFormRequests& MessageFormRequests::instance()
{
    static auto* requests = new MessageFormRequests();
    return *requests;
}

MessageFormRequests* MessageFormRequests::create(QQmlEngine*, QJSEngine*)
{
    MessageFormRequests* requests = &instance();
    // Otherwise the QML engine could claim the object and delete it.
    QJSEngine::setObjectOwnership(requests, QJSEngine::CppOwnership);
    return requests;
}

} // namespace ql::alerts
