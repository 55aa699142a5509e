# Helpers shared by every folder's CMakeLists.txt.
set(KORVANE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# KORVANE_SANITIZE=address (with UndefinedBehaviorSanitizer) or thread builds the whole tree,
# modules included, with that sanitizer (tools/sanitize); any report ends its test with failure.
set(KORVANE_SANITIZE "" CACHE STRING "address or thread: build everything with that sanitizer")
if(KORVANE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(KORVANE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT KORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KORVANE_SANITIZE must be address, thread or empty, not ${KORVANE_SANITIZE}")
endif()

# The everyday build keeps line tables only: enough for backtraces, while full debug info costs the
# test sources over a third of their compile time. Sanitizer and fuzzing builds keep all of it.
if(KORVANE_SANITIZE STREQUAL "" AND NOT KORVANE_FUZZ AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  add_compile_options(-g1)
endif()

# korvane_sanitize_target(NAME): a target that always runs under a sanitizer (hostile-input
# readers); in a sanitizer build of the whole tree it simply has the chosen one.
function(korvane_sanitize_target name)
  if(KORVANE_SANITIZE STREQUAL "")
    target_compile_options(${name} PRIVATE -fsanitize=address -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=address)
  endif()
endfunction()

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
    # Listing the tests of a sanitizer build on a busy machine can take longer than the default.
    DISCOVERY_TIMEOUT 120
    # One value per property: a list would be split into further property names on the way.
    PROPERTIES LABELS "${K_LABEL}" TIMEOUT ${K_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "KORVANE_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}")
endfunction()

# Compiles every <number>.png of <dir> into target as resources of type "PNG" under their
# numbers, registered by calling the generated function.
function(korvane_embed_pictures target dir function)
  file(GLOB pictures CONFIGURE_DEPENDS ${dir}/*.png)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DPICTURES_DIR=${dir} -DOUTPUT=${output} -DFUNCTION=${function}
            -P ${KORVANE_CMAKE_DIR}/EmbedPictures.cmake
    DEPENDS ${pictures} ${KORVANE_CMAKE_DIR}/EmbedPictures.cmake
    COMMENT "Embedding the pictures of ${dir}")
  target_sources(${target} PRIVATE ${output})
endfunction()
