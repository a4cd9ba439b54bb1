#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// What a scrolling view tells the keyboard's follower: the strips at its top and bottom that something
/// of its own covers (a sticky header), where a row is not in sight.
class FocusInViewAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal topInset READ topInset WRITE setTopInset NOTIFY insetsChanged)
    Q_PROPERTY(qreal bottomInset READ bottomInset WRITE setBottomInset NOTIFY insetsChanged)

public:
    explicit FocusInViewAttached(QObject* parent) : QObject(parent) {}

    qreal topInset() const { return m_topInset; }
    void setTopInset(qreal inset);
    qreal bottomInset() const { return m_bottomInset; }
    void setBottomInset(qreal inset);

Q_SIGNALS:
    void insetsChanged();

private:
    qreal m_topInset = 0;
    qreal m_bottomInset = 0;
};

/// The keyboard acts only where the member can see it, in every window of the program (installed when
/// the application starts):
/// - an item that takes the focus by any way but the pointer scrolls every view around it (Flickable,
///   ListView, ScrollView) until it is in sight;
/// - Space, Return or Enter on an item wholly out of sight bring it into sight and do nothing else;
/// - in a list whose row has the focus, Up and Down (Left and Right in a horizontal list) that the row
///   leaves unanswered move the focus to the next or previous row, which then comes into sight.
class FocusInView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QLFocusInView)
    QML_UNCREATABLE("Attached properties only")
    QML_ATTACHED(FocusInViewAttached)

public:
    static FocusInViewAttached* qmlAttachedProperties(QObject* object) { return new FocusInViewAttached(object); }

    /// Watches the application's focus and key events; once, later calls do nothing.
    static void install();
    /// Scrolls the views around `item` so that it is in sight; true when one of them moved.
    static bool reveal(QQuickItem* item);
    /// Whether some part of `item` lies inside each view around it (and it is visible).
    static bool inSight(const QQuickItem* item);
    /// The modal layer on top of `window` (a dialog's, a sheet's, a menu's or the full-window image's
    /// item in the window's overlay); null while none is open.
    static QQuickItem* topLayer(const QQuickWindow* window);
    /// Whether a modal layer covers `item`: one is open in its window, does not hold it, and nothing the
    /// item lies in stands above that layer.
    static bool covered(const QQuickItem* item);
    /// The item of `window` last given the focus while a layer covered it (a page that came in under a
    /// dialog asking for the keyboard), for the layer to hand it over when it steps aside; null if gone.
    static QQuickItem* refusedUnder(const QQuickWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

/// Gives the keyboard back to what had it when a popup opened (the control that opened it), once the
/// popup closes and the keyboard is nowhere else: set `QLFocusReturn.enabled: true` on the popup.
class FocusReturnAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QQuickItem* opener READ opener NOTIFY openerChanged)

public:
    explicit FocusReturnAttached(QObject* popup);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QQuickItem* opener() const { return m_opener; }

Q_SIGNALS:
    void enabledChanged();
    void openerChanged();

private Q_SLOTS:
    void opening();
    void closed();

private:
    QQuickWindow* popupWindow() const;
    bool keepsItsPlace() const;
    static void focusFirstControl(QQuickWindow* window);

    bool m_enabled = false;
    bool m_connected = false;
    QPointer<QQuickItem> m_opener;
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
};

class FocusReturn : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QLFocusReturn)
    QML_UNCREATABLE("Attached properties only")
    QML_ATTACHED(FocusReturnAttached)

public:
    static FocusReturnAttached* qmlAttachedProperties(QObject* object) { return new FocusReturnAttached(object); }
};

} // namespace ql::ui
