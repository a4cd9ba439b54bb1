# Project-wide compile options, applied to every target of ours through ql_target_defaults().
function(ql_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
    if(QL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_CAST_TO_ASCII
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_STRICT_ITERATORS)
endfunction()

# A static library of App: linked whole into the App shared library, and directly into tests.
function(ql_add_library target)
    add_library(${target} STATIC ${ARGN})
    ql_target_defaults(${target})
    if(QL_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
        # In a batch every source is an included file, so GCC warns of anonymous-namespace types in
        # coroutine frames as if they stood in a header.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    set_property(GLOBAL APPEND PROPERTY QL_APP_LIBRARIES ${target})
endfunction()

# Links static libraries whole into a shared library, so that their QML type registrations and
# resources (reached by no symbol) survive linking. The libraries' usage requirements come along too.
function(ql_link_whole target)
    # One option per library: CMake folds repeated options into one, which left every library but the
    # first outside the whole-archive pair.
    foreach(lib IN LISTS ARGN)
        target_link_options(${target} PRIVATE
            "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
    endforeach()
    target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# Release builds put the functions a start runs up to its first page together in libApp.so (their symbols in
# App/start_order.txt; see bench/start_order.py): every function in a section of its own, ordered by lld. The
# kernel maps code in whole windows around each page a start touches, so scattered start-up code kept most of
# the library resident. Symbols the list names that no longer exist are skipped.
option(QL_START_ORDER "Order libApp.so's start-up code together in Release builds (needs ld.lld)" ON)
find_program(QL_LLD ld.lld)
if(QL_START_ORDER AND CMAKE_BUILD_TYPE STREQUAL "Release" AND QL_LLD)
    set(QL_ORDER_START_CODE ON)
    string(APPEND CMAKE_CXX_FLAGS " -ffunction-sections")
endif()

# Packs a shared library's relative relocations (DT_RELR) where the linker can.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QL_LINKER_PACKS_RELATIVE_RELOCS)
function(ql_pack_relative_relocs target)
    if(QL_LINKER_PACKS_RELATIVE_RELOCS)
        target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
endfunction()

# One of the program's own plug-ins (App/kernel/own_plugins.h): a module built beside the program and loaded
# at its first use. App exports nothing to it, so it holds all the code it runs (-z defs: an unresolved
# symbol fails the link, not the first use).
function(ql_add_own_plugin target)
    add_library(${target} MODULE ${ARGN})
    ql_target_defaults(${target})
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QL_OWN_PLUGIN_DIR})
    # (Sanitizer builds leave their run-time's symbols to the program.)
    if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
        target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
    set_property(GLOBAL APPEND PROPERTY QL_OWN_PLUGINS ${target})
    install(TARGETS ${target} LIBRARY DESTINATION lib/quillorane)
endfunction()
