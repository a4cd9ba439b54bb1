/*
 * Holds a preference set by hand; listeners hear of real differences only, after the new value is
 * stored.
 */
#include "platform/color_scheme/fake_color_scheme_source.h"

namespace ql::platform {

FakeColorSchemeSource::FakeColorSchemeSource(bool dark, QObject* parent) : ColorSchemeSource(parent), m_dark(dark) {}

void FakeColorSchemeSource::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

} // namespace ql::platform
