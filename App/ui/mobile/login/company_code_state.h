#pragma once

#include "platform/app_links/app_link.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>

namespace ql {
class ProviderContainer;
}

namespace ql::login {

/// True when `failure` is an HTTP-client failure whose reply body is a JSON object with "status" equal
/// to the number 404 (an unknown organisation code); the reply's own status does not count.
bool isUnknownCompanyCode(const std::exception_ptr& failure);

/// The state of organisation-code entry: the field's text and rules, the submission that resolves the
/// code and opens the organisation's login screen, and organisation-code links while the page listens.
/// The page creates it with its `companycode` and tells it when its first frame is shown.
class CompanyCodeState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The code to submit at once (set by the page from its route).
    Q_PROPERTY(QString companycode READ companycode WRITE setCompanycode NOTIFY companycodeChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool formatValid READ formatValid NOTIFY validationChanged)
    Q_PROPERTY(bool longEnough READ longEnough NOTIFY validationChanged)
    /// The field shows "Organization Code format is invalid." (after a validation found it so).
    Q_PROPERTY(bool formatError READ formatError NOTIFY validationChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY validationChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    /// The one frame with only a progress indicator before a given code is sent.
    Q_PROPERTY(bool givenCodePending READ givenCodePending NOTIFY givenCodePendingChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)

public:
    /// Services from the QML provider container.
    explicit CompanyCodeState(QObject* parent = nullptr);
    explicit CompanyCodeState(ProviderContainer* container, QObject* parent = nullptr);
    ~CompanyCodeState() override;

    QString companycode() const { return m_companycode; }
    void setCompanycode(const QString& code);
    QString text() const { return m_text; }
    bool formatValid() const { return m_formatValid; }
    bool longEnough() const { return m_longEnough; }
    bool formatError() const { return m_validated && !m_formatValid; }
    bool canContinue() const { return m_formatValid && m_longEnough; }
    bool hasText() const { return !m_text.isEmpty(); }
    bool submitting() const { return m_submitting; }
    bool givenCodePending() const { return m_givenCodePending; }
    bool listening() const { return m_listening; }

    void classBegin() override {}
    /// Fills the field with the given code, else the last code that resolved.
    void componentComplete() override;

    /// After the page's first frame: sends a given code; after the full page's first frame, validates
    /// a prefilled field or else listens to organisation-code links.
    Q_INVOKABLE void pageShown();
    /// The member changed the text.
    Q_INVOKABLE void edit(const QString& text);
    /// The clear button.
    Q_INVOKABLE void clear();
    /// Continue or Enter: submits the field's text with validation.
    Q_INVOKABLE void submit();

    /// How many submissions are running (the member's, a given code's and links').
    int running() const { return m_running + m_scheduled; }

signals:
    void companycodeChanged();
    void textChanged();
    void validationChanged();
    void submittingChanged();
    void givenCodePendingChanged();
    void listeningChanged();
    /// The page takes the keyboard focus away from the field.
    void focusAwayRequested();
    /// The field shows `text` (a link replaced it).
    void fieldTextReplaced(const QString& text);

private:
    void validate();
    void setText(const QString& text);
    void setSubmitting(bool submitting);
    void fullPageShown();
    /// Shows, once, that the saved sign-in was lost to an unreadable account store.
    void tellOfLostSignIn();
    void linkReceived(const platform::AppLink& link);
    void startSubmission(QString code, bool withValidation, bool busy);
    QCoro::Task<void> submission(QString code, bool withValidation, bool busy);

    ProviderContainer* m_container = nullptr;
    QString m_companycode;
    QString m_text;
    bool m_formatValid = false;
    bool m_longEnough = false;
    bool m_validated = false;
    bool m_submitting = false;
    bool m_givenCodePending = false;
    bool m_shown = false;
    bool m_listening = false;
    int m_running = 0;
    int m_scheduled = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ql::login
