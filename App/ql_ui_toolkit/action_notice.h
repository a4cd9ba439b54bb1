#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QUrl;

namespace ql::ui {

/// Tells the member that an action did not happen and what to do instead: a sentence and, where there
/// is one, a text to copy (an address). The routed app shows each notice as a dialog
/// (`QLActionNoticeHost`), the text to copy selectable under the sentence.
class ActionNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// The process-wide notice; QML's singleton hands out this one.
    static ActionNotice& instance();
    static ActionNotice* create(QQmlEngine*, QJSEngine*);

    /// Shows `message`, with `copyText` (may be empty) to copy.
    Q_INVOKABLE void tell(const QString& message, const QString& copyText = {});

Q_SIGNALS:
    void told(const QString& message, const QString& copyText);

private:
    explicit ActionNotice(QObject* parent = nullptr) : QObject(parent) {}
};

/// No application opened `url`: the member is told so, with the address to copy (a telephone
/// address gives its number, a mail address the mail address).
void tellLinkNotOpened(const QUrl& url);

} // namespace ql::ui
