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

private:
    void record(const QString& call)
    {
        calls << call;
        if (journal)
            *journal << QStringLiteral("tray ") + call;
    }
};

} // namespace ql::platform
