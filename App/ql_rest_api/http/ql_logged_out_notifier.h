#pragma once

#include <QObject>

namespace ql::rest {

/// An observable Boolean: true once the session ended because the token could not be refreshed (or
/// the chat engine signed out); the route table sets it back to false.
class QLLoggedOutNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)

public:
    bool value() const { return m_value; }
    void setValue(bool value)
    {
        if (m_value == value)
            return;
        m_value = value;
        emit valueChanged(value);
    }

signals:
    void valueChanged(bool value);

private:
    bool m_value = false;
};

} // namespace ql::rest
