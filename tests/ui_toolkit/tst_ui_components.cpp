// The toolkit's components in Qt Quick tests (the test files under qml/).
#include "ui_components_setup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_ui_components, ql_ui_test::Setup)
