# The chat screens: the chat theme (theme/), the components every chat screen shares (components/) and
# the pages (view/), as one library with the QML module Quillorane.SecureMessaging. Sources and QML
# files are taken from the three folders as they are; a QML file whose name ends in "Singleton.qml" or
# that is QLSMColors.qml is a singleton.
file(GLOB ql_sm_screens_sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/theme/*.h ${CMAKE_CURRENT_SOURCE_DIR}/theme/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/components/*.h ${CMAKE_CURRENT_SOURCE_DIR}/components/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/view/*.h ${CMAKE_CURRENT_SOURCE_DIR}/view/*.cpp)
file(GLOB ql_sm_screens_qml CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/theme/*.qml ${CMAKE_CURRENT_SOURCE_DIR}/components/*.qml
    ${CMAKE_CURRENT_SOURCE_DIR}/view/*.qml)
file(GLOB ql_sm_screens_assets CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/components/assets/*.svg ${CMAKE_CURRENT_SOURCE_DIR}/view/assets/*.svg)
foreach(qml IN LISTS ql_sm_screens_qml)
    if(qml MATCHES "(Singleton|QLSMColors)\\.qml$")
        set_source_files_properties(${qml} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
endforeach()

ql_add_library(ql_sm_screens ${ql_sm_screens_sources})
target_include_directories(ql_sm_screens PUBLIC ${CMAKE_SOURCE_DIR}/App)
# The QML type registrations include each QML_ELEMENT header by its bare file name.
target_include_directories(ql_sm_screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/theme
    ${CMAKE_CURRENT_SOURCE_DIR}/components ${CMAKE_CURRENT_SOURCE_DIR}/view)
target_link_libraries(ql_sm_screens PUBLIC
    ql_secure_messaging ql_sm_routing ql_chat_l10n ql_kernel ql_core ql_router ql_ui_toolkit ql_localization
    ql_color_scheme ql_rest_api ql_logging QCoro6::Core Qt6::Core Qt6::Qml Qt6::Quick)
qt_add_qml_module(ql_sm_screens
    URI Quillorane.SecureMessaging
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    ${QL_QML_NO_CACHEGEN}
    NO_PLUGIN
    QML_FILES ${ql_sm_screens_qml}
    RESOURCES ${ql_sm_screens_assets}
)
