// The toolkit's date field and pickers in Qt Quick tests (the test files under qml_days/), run once per
// time zone.
#include "ui_components_setup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_ui_days, ql_ui_test::Setup)
