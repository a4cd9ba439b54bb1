// The toolkit's components in Qt Quick tests (the test files under qml/).
#include "ui_components_setup.h"
namespace QL_FILE_SCOPE {

} // namespace QL_FILE_SCOPE

QUICK_TEST_MAIN_WITH_SETUP(QL_FILE_SCOPE::tst_ui_components, ql_ui_test::Setup)
