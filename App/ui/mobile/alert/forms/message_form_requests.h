#pragma once

#include "ui/mobile/alert/message_list.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace ql::alerts {

/// Where requests to show the new-message form in a dialog go: the window's form host
/// (CreateMessageFormHost) shows the dialog when `createMessageFormRequested` fires.
class MessageFormRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static MessageFormRequests& instance();
    static MessageFormRequests* create(QQmlEngine*, QJSEngine*);

Q_SIGNALS:
    void createMessageFormRequested();

private:
    explicit MessageFormRequests(QObject* parent = nullptr) : QObject(parent) {}
};

/// The desktop's opener of the new-message form: a dialog over the window (returns at once).
class DialogMessageFormOpener final : public MessageFormOpener {
public:
    void showCreateMessageForm() override { emit MessageFormRequests::instance().createMessageFormRequested(); }
};

} // namespace ql::alerts
