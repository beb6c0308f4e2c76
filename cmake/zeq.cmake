# Helpers shared by every folder: one library per folder, one GoogleTest binary per library.
include(GoogleTest)

# Check that every project library named as a dependency is defined already: a folder must come
# after the folders it uses (ZEQ_FOLDERS in the top-level CMakeLists.txt), and a misspelt or missing
# library fails the configure step instead of being dropped from the link.
function(zeq_filter_deps out)
    set(result)
    foreach(dep IN LISTS ARGN)
        if(dep MATCHES "^zeq_" AND NOT TARGET ${dep})
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: dependency ${dep} is not a library defined "
                "before this folder (check its name and the order of ZEQ_FOLDERS)")
        endif()
        list(APPEND result ${dep})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Fails the configure step when the project's libraries depend on each other in a cycle; static
# libraries would still link, so the cycle would otherwise go unnoticed.
function(zeq_check_no_cycles)
    get_property(libs GLOBAL PROPERTY ZEQ_LIBRARIES)
    foreach(lib IN LISTS libs)
        set(stack ${lib})
        set(seen)
        while(stack)
            list(POP_BACK stack cur)
            get_target_property(type ${cur} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(deps ${cur} INTERFACE_LINK_LIBRARIES)
            else()
                get_target_property(deps ${cur} LINK_LIBRARIES)
            endif()
            foreach(dep IN LISTS deps)
                if(NOT dep MATCHES "^zeq_" OR NOT TARGET ${dep})
                    continue()
                endif()
                if(dep STREQUAL lib)
                    message(FATAL_ERROR "library cycle: ${lib} depends on itself through ${cur}")
                endif()
                if(NOT dep IN_LIST seen)
                    list(APPEND seen ${dep})
                    list(APPEND stack ${dep})
                endif()
            endforeach()
        endwhile()
    endforeach()
endfunction()

# Precompiled headers: the Qt and standard headers that most files include, parsed once per
# library and test binary instead of once per file. Off by default: measured on the sanitizer
# build they save well under a second of a 14-second file (the time goes into code generation),
# and every target pays for its own header first.
option(ZEQ_PCH "Precompile the common Qt and standard headers of each library and test" OFF)
set(ZEQ_PCH_HEADERS <QString> <QStringList> <QList> <QHash> <QVariant> <QObject> <QDateTime> <QFile>
    <QDir> <QFileInfo> <QWidget> <QApplication> <algorithm> <functional> <memory> <optional>
    <stdexcept> <vector>)
function(zeq_precompile target)
    if(NOT ZEQ_PCH)
        return()
    endif()
    set(headers)
    foreach(h IN LISTS ZEQ_PCH_HEADERS ARGN)
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# zeq_library(<name> [DEPS ...]): every .cpp/.h under the calling folder (not its subfolders that
# have their own CMakeLists.txt) becomes the static library <name>; the repository root is the
# include root, so headers are included as "platform/core/ini_file.h".
function(zeq_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$")
    set(has_cpp FALSE)
    foreach(s IN LISTS sources)
        if(s MATCHES "\\.cpp$")
            set(has_cpp TRUE)
        endif()
    endforeach()
    zeq_filter_deps(deps ${ARG_DEPS})
    if(has_cpp)
        add_library(${name} STATIC ${sources})
        set_property(GLOBAL APPEND PROPERTY ZEQ_LIBRARIES ${name})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
        target_link_libraries(${name} PUBLIC ${deps})
        target_compile_definitions(${name} PUBLIC ZEQ_VERSION="${PROJECT_VERSION}"
            ZEQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
        zeq_precompile(${name})
    else()
        add_library(${name} INTERFACE)
        set_property(GLOBAL APPEND PROPERTY ZEQ_LIBRARIES ${name})
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${deps})
    endif()
endfunction()

# zeq_test(<name> LABEL <label> [DEPS ...]): every *_test.cpp (and helper .cpp) in the calling
# folder becomes one GoogleTest binary, registered with CTest under <label>. Tests get the
# repository's fixtures folder and run Qt offscreen.
function(zeq_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    zeq_filter_deps(deps ${ARG_DEPS})
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${deps} zeq_test_support GTest::gmock)
    target_compile_definitions(${name} PRIVATE ZEQ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
        ZEQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZEQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
    zeq_precompile(${name} <gtest/gtest.h>)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
