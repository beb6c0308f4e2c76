# Helpers shared by every folder: one library per folder, one GoogleTest binary per library.
include(GoogleTest)

# Keep only the dependencies that are targets already (or plain library names), so that a folder
# can name a sibling that has not been written yet.
function(zeq_filter_deps out)
    set(result)
    foreach(dep IN LISTS ARGN)
        if(TARGET ${dep} OR NOT dep MATCHES "^zeq_")
            list(APPEND result ${dep})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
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
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
        target_link_libraries(${name} PUBLIC ${deps})
        target_compile_definitions(${name} PUBLIC ZEQ_VERSION="${PROJECT_VERSION}"
            ZEQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    else()
        add_library(${name} INTERFACE)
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
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
