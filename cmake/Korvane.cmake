# Helpers shared by every folder's CMakeLists.txt.

# korvane_library(NAME SOURCES ... LIBS ...): one static library per subsystem or platform area.
function(korvane_library name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT K_SOURCES)
    message(STATUS "${name}: no sources yet")
    return()
  endif()
  add_library(${name} STATIC ${K_SOURCES})
  target_link_libraries(${name} PUBLIC ${K_LIBS} PRIVATE ${K_PRIVATE_LIBS})
endfunction()

# korvane_test(NAME LABEL label SOURCES ... LIBS ...): one GoogleTest executable, each test
# registered with CTest under the area's label. Tests run in a private data root (TestMain).
function(korvane_test name)
  cmake_parse_arguments(K "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT K_SOURCES)
    message(STATUS "${name}: no tests yet")
    return()
  endif()
  if(NOT K_TIMEOUT)
    set(K_TIMEOUT 300)
  endif()
  add_executable(${name} ${K_SOURCES})
  # Modules loaded at run time share the program's platform layer (message boxes, hooks).
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(${name} PRIVATE ${K_LIBS} korvane_testmain GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${K_LABEL}" TIMEOUT ${K_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
