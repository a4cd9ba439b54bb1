#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

namespace ql::router {

/// A secret (a PIN) handed from a route's extra to its page: QML holds it as an opaque value and
/// passes it back to C++, which alone reads it. It has no text form, no converter and no debug output.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(QString text) : m_text(std::make_shared<const QString>(std::move(text))) {}

    /// The secret itself; C++ only.
    QString reveal() const { return m_text ? *m_text : QString(); }
    bool isEmpty() const { return !m_text || m_text->isEmpty(); }

    bool operator==(const SecretText& other) const { return reveal() == other.reveal(); }

private:
    std::shared_ptr<const QString> m_text;
};

} // namespace ql::router

Q_DECLARE_METATYPE(ql::router::SecretText)
