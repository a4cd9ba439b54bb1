#pragma once

// The custom report form's page state: one row per form item with its answer and validity, the
// current page, the counter, the submission and leaving the page.

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ql::safety {

/// The form page of a "CustomForm" button: opening it (setting `button`) starts the form's
/// answers afresh, or where the member was when the page was taken off the screen unsent (an alert that
/// opened by itself over it; `keptCustomFormsProvider`). The page may be left only through the exit
/// dialog: the router's may-pop hook asks for it (`exitRequested`) and refuses.
class CustomFormModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant button READ button WRITE setButton NOTIFY buttonChanged)
    Q_PROPERTY(QString buttonName READ buttonName NOTIFY buttonChanged)
    /// "Exit <button name>?".
    Q_PROPERTY(QString exitTitle READ exitTitle NOTIFY buttonChanged)
    /// The button's template has an item list (it may be empty).
    Q_PROPERTY(bool hasItemList READ hasItemList NOTIFY buttonChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    /// The page the form opens on: the first, or the one a kept form was on.
    Q_PROPERTY(int startIndex READ startIndex NOTIFY buttonChanged)
    /// The current index plus one, "/", and the number of items.
    Q_PROPERTY(QString counter READ counter NOTIFY currentChanged)
    /// The current item lets the member go on (swipe, Next, Submit).
    Q_PROPERTY(bool currentValid READ currentValid NOTIFY validityChanged)
    Q_PROPERTY(bool isLast READ isLast NOTIFY currentChanged)
    /// A submission is under way.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// The date fields' typed pattern: the app locale's numeric year-month-day pattern.
    Q_PROPERTY(QString datePattern READ datePattern CONSTANT)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        /// The item's type text ("" without one).
        KindRole,
        SupportedRole,
        RequiredRole,
        /// The kind's instruction in upper case.
        InstructionRole,
        /// The answer's values (none for an unsupported item).
        ValuesRole,
        /// The answer's first value, or "".
        FirstValueRole,
        /// The option texts offered.
        OptionsRole,
        /// The text limit, 0 without one.
        MaxLengthRole,
        /// The lines a text field grows to: `maxLength`, or 100 without one.
        MaxLinesRole,
        /// A one-line text field (`maxLength` 1).
        SingleLineRole,
        ValidRole,
    };
    Q_ENUM(Role)

    explicit CustomFormModel(QObject* parent = nullptr);
    /// Over `container` (tests).
    CustomFormModel(ProviderContainer* container, QObject* parent);
    ~CustomFormModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant button() const { return m_buttonValue; }
    void setButton(const QVariant& button);
    QString buttonName() const;
    QString exitTitle() const;
    bool hasItemList() const { return m_hasItemList; }
    int currentIndex() const { return m_currentIndex; }
    int startIndex() const { return m_startIndex; }
    void setCurrentIndex(int index);
    QString counter() const;
    bool currentValid() const { return m_currentValid; }
    bool isLast() const;
    bool loading() const;
    QString datePattern() const;

    /// A text item's field now holds `text`: the text kept (cut to the item's limit), which becomes the
    /// answer ([] when empty).
    Q_INVOKABLE QString setText(int row, const QString& text);
    /// A "Single" item's choice.
    Q_INVOKABLE void choose(int row, const QString& text);
    /// A "Multiple" item's box for `text` was checked or unchecked.
    Q_INVOKABLE void toggle(int row, const QString& text, bool checked);
    /// A "Date" item's picked day, at the current time of day.
    Q_INVOKABLE void pickDate(int row, QDate day);
    /// A "Date" item's field was left empty: the item has no answer again (what is shown is what is sent).
    Q_INVOKABLE void clearDate(int row);
    /// What a "Date" item's field shows: the answer's local day, or no date (an empty field) while the
    /// item has no answer: an untouched date is not sent, so the field must not show one.
    Q_INVOKABLE QDate initialDate(int row) const;
    /// The clock's day: where an empty date field's calendar opens.
    Q_INVOKABLE QDate today() const;
    /// The date fields' range: today less and plus 3,000 days. (Handed to QML as calls: a date
    /// property of a QML item would take a day as midnight UTC, the day before west of Greenwich.)
    Q_INVOKABLE QDate firstDate() const;
    Q_INVOKABLE QDate lastDate() const;

    /// Once the page is on screen: installs the may-pop hook on the route's page and, when the
    /// template's item list is empty, asks for the empty-form dialog (`emptyFormFound`).
    Q_INVOKABLE void opened();
    /// The page is going: its views coming apart change nothing the member entered.
    Q_INVOKABLE void closing() { m_closing = true; }
    /// Submits the valid answers (the button on the last item).
    Q_INVOKABLE void submitForm();
    /// "Yes, Exit": pops the page without asking again.
    Q_INVOKABLE void leave();

signals:
    void buttonChanged();
    void currentChanged();
    void validityChanged();
    void loadingChanged();
    /// A pop was refused: the page shows the exit dialog.
    void exitRequested();
    /// The template has no item: the page shows `customFormEmpty` once.
    void emptyFormFound();

private:
    void listen();
    /// Keeps what the member entered for the button, until the form is sent or left.
    void keepForm();
    void forgetKeptForm();
    void answersChanged();
    void updateValidity();
    void submissionChanged();
    const rest::QLFormItem* itemAt(int row) const;

    ProviderContainer* m_container;
    QVariant m_buttonValue;
    std::optional<rest::QLCustomButton> m_button;
    QList<rest::QLFormItem> m_items;
    bool m_hasItemList = false;
    int m_currentIndex = 0;
    int m_startIndex = 0;
    bool m_currentValid = false;
    bool m_opened = false;
    /// Left by the exit dialog, or sent: nothing to keep.
    bool m_left = false;
    bool m_closing = false;
    std::optional<std::uint64_t> m_entryId;
    std::vector<Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The confirmation page's state: the button's name and its "showContent" text as a whole page.
class CustomFormConfirmState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant button READ button WRITE setButton NOTIFY buttonChanged)
    Q_PROPERTY(QString title READ title NOTIFY buttonChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY buttonChanged)
    /// The content through `wrapInHtml`, for the restricted HTML view.
    Q_PROPERTY(QString contentHtml READ contentHtml NOTIFY buttonChanged)

public:
    explicit CustomFormConfirmState(QObject* parent = nullptr) : QObject(parent) {}

    QVariant button() const { return m_buttonValue; }
    void setButton(const QVariant& button);
    QString title() const;
    bool hasContent() const;
    QString contentHtml() const;

signals:
    void buttonChanged();

private:
    QVariant m_buttonValue;
    std::optional<rest::QLCustomButton> m_button;
};

} // namespace ql::safety
