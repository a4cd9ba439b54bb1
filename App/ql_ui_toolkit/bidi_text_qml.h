#pragma once

#include "kernel/bidi_text.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// Screens' access to the direction isolates: `QLBidi.isolated(name)` around text from a server or peer,
/// `QLBidi.ltr(number)` around phone numbers, codes and times.
class QLBidi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString isolated(const QString& text) { return ql::isolated(text); }
    Q_INVOKABLE static QString ltr(const QString& text) { return ql::leftToRight(text); }
};

} // namespace ql::ui
