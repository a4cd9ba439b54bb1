#pragma once

#include "platform/color_scheme/color_scheme_source.h"

namespace ql::platform {

/// A colour-scheme source that tests switch by hand.
class FakeColorSchemeSource final : public ColorSchemeSource {
    Q_OBJECT

public:
    explicit FakeColorSchemeSource(bool dark = false, QObject* parent = nullptr);

    bool prefersDark() const override { return m_dark; }
    /// Changes the preference and emits changed() when it differs.
    void setDark(bool dark);

private:
    bool m_dark;
};

} // namespace ql::platform
