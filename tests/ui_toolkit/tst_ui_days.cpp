// The toolkit's date field and pickers in Qt Quick tests (the test files under qml_days/), run once per
// time zone.
#include "ui_components_setup.h"
namespace QL_FILE_SCOPE {

} // namespace QL_FILE_SCOPE

QUICK_TEST_MAIN_WITH_SETUP(QL_FILE_SCOPE::tst_ui_days, ql_ui_test::Setup)
