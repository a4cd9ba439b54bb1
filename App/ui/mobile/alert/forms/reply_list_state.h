#pragma once

#include "ui/mobile/alert/forms/watched_alert.h"

#include <QVariantList>

namespace ql::alerts {

/// What the member already answered to one alert: the chosen poll option (the option of the first
/// poll named by the first result; none when the poll does not list it) and the replies in the
/// server's order.
class ReplyListState : public WatchedAlert {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasChosenOption READ hasChosenOption NOTIFY alertChanged)
    Q_PROPERTY(QString chosenOption READ chosenOption NOTIFY alertChanged)
    Q_PROPERTY(QVariantList replies READ replies NOTIFY alertChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY alertChanged)

public:
    explicit ReplyListState(QObject* parent = nullptr) : WatchedAlert(parent) {}

    bool hasChosenOption() const { return chosen().has_value(); }
    QString chosenOption() const { return chosen().value_or(QString()); }
    /// [{"body", "imageId" (the first image's, or empty), "hasImage", "hasLocation"}] per reply.
    QVariantList replies() const;
    /// Neither a chosen option nor a reply: nothing to show.
    bool empty() const;

    /// The chosen option's text of `alert`, none when there is none.
    static std::optional<QString> chosenOptionOf(const data::MessageDetailEntity& alert);

private:
    std::optional<QString> chosen() const { return alert() ? chosenOptionOf(*alert()) : std::nullopt; }
};

} // namespace ql::alerts
