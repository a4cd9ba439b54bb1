#pragma once

#include <QObject>

namespace ql::platform {

/// The desktop's light or dark preference ("brightness"), and its changes.
class ColorSchemeSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ColorSchemeSource() override;

    /// True when the desktop asks for a dark look; false for light or no preference.
    virtual bool prefersDark() const = 0;

Q_SIGNALS:
    /// The preference changed.
    void changed();
};

} // namespace ql::platform
