#pragma once

#include "platform/tray/tray_service.h"

#include <QStringList>

namespace ql::platform {

/// A tray for tests: keeps what it was given and records the calls in order, also into `journal` (when
/// set) as "tray <call>", to see them among another fake's calls.
class FakeTrayService final : public TrayService {
public:
    QStringList calls;
    QStringList* journal = nullptr;
    QString icon;
    QString toolTip;
    QList<TrayMenuItem> items;
    TrayListener* listener = nullptr;
    int popUps = 0;

    void setListener(TrayListener* l) override
    {
        record(QStringLiteral("listener"));
        listener = l;
    }
    void setIcon(const QString& path) override
    {
        record(QStringLiteral("icon"));
        icon = path;
    }
    void setContextMenu(const QList<TrayMenuItem>& menu) override
    {
        record(QStringLiteral("menu"));
        items = menu;
    }
    void setToolTip(const QString& text) override
    {
        record(QStringLiteral("toolTip"));
        toolTip = text;
    }
    void popUpContextMenu() override { ++popUps; }
    bool isAvailable() const override { return available; }
    bool available = true;
    bool showMessage(const QString& title, const QString& body) override
    {
        if (!showsMessages)
            return false;
        record(QStringLiteral("message"));
        messages << title + u'|' + body;
        return true;
    }
    void setMessageClickedHandler(std::function<void()> handler) override { messageClicked = std::move(handler); }
    /// The member clicks the last balloon.
    void clickMessage()
    {
        if (messageClicked)
            messageClicked();
    }

    /// Whether balloons can be shown (a tray icon is there).
    bool showsMessages = true;
    /// "title|body" of every balloon shown.
    QStringList messages;
    std::function<void()> messageClicked;

private:
    void record(const QString& call)
    {
        calls << call;
        if (journal)
            *journal << QStringLiteral("tray ") + call;
    }
};

} // namespace ql::platform
