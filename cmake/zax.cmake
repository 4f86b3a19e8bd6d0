# Shared build settings and helpers.

include(${CMAKE_CURRENT_LIST_DIR}/text_resources.cmake)

# The compiler flags shared with the cross-built libraries: ZAX_FLAGS_<name> for each line of
# cmake/compiler_flags.txt.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/compiler_flags.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/compiler_flags.txt _zax_flag_lines REGEX "^[a-z0-9_]+ *=")
foreach(_line IN LISTS _zax_flag_lines)
  string(REGEX MATCH "^([a-z0-9_]+) *= *(.*)$" _ "${_line}")
  separate_arguments(ZAX_FLAGS_${CMAKE_MATCH_1} UNIX_COMMAND "${CMAKE_MATCH_2}")
endforeach()

set(ZAX_WARNINGS ${ZAX_FLAGS_warnings})

if(WIN32)
  # Static runtime so the DLL imports system DLLs only.
  add_compile_options(${ZAX_FLAGS_win32_stack} ${ZAX_FLAGS_win32_debug} ${ZAX_FLAGS_win32_maths})
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX ${ZAX_FLAGS_win32_definitions} GLEW_STATIC)
  set(ZAX_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
  add_link_options(${ZAX_STATIC_RUNTIME})
  # Reproducible binaries: no link time in the PE header, and no path of this machine in the code
  # or the debug information (the tree's own paths become relative; the build folder's map comes
  # last so it wins for a build folder inside the tree).
  add_link_options(-Wl,--no-insert-timestamp)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=./build)
endif()

if(ZAX_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# GoogleTest from Debian's sources, built with this project's compiler (works for both targets).
set(ZAX_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
function(zax_use_gtest)
  if(TARGET gtest)
    return()
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  if(WIN32)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  endif()
  add_subdirectory(${ZAX_GTEST_SRC} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  # Windows test programs take a main of their own: GoogleTest's, which then lets no thread be
  # caught starting by the end of the process (tests/support/test_main_win32.cpp).
  if(WIN32)
    add_library(zax_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_main_win32.cpp)
    target_link_libraries(zax_test_main PUBLIC gmock gtest)
    target_compile_options(zax_test_main PRIVATE ${ZAX_WARNINGS})
  endif()
endfunction()

# zax_add_test(<name> SOURCES ... [LIBS ...] [GL | STANDIN | TSAN] [SESSION] [DEPENDS targets...]
#              [DEFINES ...] [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...] [LOCK resources...])
# zax_add_test(<name> COMMAND <command> [args...] [SESSION] [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...]
#              [LOCK ...])
# The one way a test of the tree is registered with ctest, in every folder, each test named in its
# folder's list. With SOURCES it builds one GoogleTest program from them (linked with LIBS) and runs
# it; with COMMAND it runs a command: another run of a test program, a script. Under win32 a
# test program runs through Wine (the cross-compiling emulator). The kinds of program:
#   (none)   a unit test of the tree's code, in the build it is declared in;
#   GL       draws with a real OpenGL context (Mesa through EGL): native build only;
#   STANDIN  runs the stand-in host with the module through the launcher (Windows build only): it
#            gets STANDIN_HOST_EXE, LAUNCHER_EXE, ZAX_MODULE_DLL, MODULE_DIR and TEST_OUT_DIR, and a
#            session of its own (SESSION). Skipped where those programs are not built;
#   TSAN     built with ThreadSanitizer from the sources it names, so all of them are instrumented
#            (a program with its own main() or GoogleTest's): native build only, not in the
#            Address/UB sanitizer build.
# SESSION: under Wine, a whole session of the test's own (prefix, display, Wine server: a slot of
# ctest's resource "wine", scripts/wine-env.sh), for a test whose frames poll the keyboard, that sends
# keys (keys sent with SendInput reach every program of one Wine server) or reads its window back.
# LOCK names resources the test holds alone (ctest's RESOURCE_LOCK): what sessions still share, such
# as the machine's UDP ports.
function(zax_add_test name)
  cmake_parse_arguments(T "GL;STANDIN;TSAN;SESSION" "TIMEOUT"
    "SOURCES;COMMAND;LIBS;LABELS;DEPENDS;DEFINES;ENVIRONMENT;LOCK" ${ARGN})
  if((T_GL AND WIN32) OR (T_STANDIN AND NOT (WIN32 AND TARGET standin_host AND TARGET launcher AND TARGET ZAX))
     OR (T_TSAN AND (WIN32 OR ZAX_SANITIZE)))
    return()
  endif()
  if(T_STANDIN)
    set(T_SESSION TRUE)
  endif()
  set(session)
  if(T_SESSION AND WIN32)
    set(session SESSION)
  endif()
  if(T_COMMAND)
    _zax_register_test(${name} COMMAND ${T_COMMAND} LABELS ${T_LABELS} TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT ${T_ENVIRONMENT} LOCK ${T_LOCK} ${session})
    return()
  endif()
  zax_use_gtest()
  add_executable(${name} ${T_SOURCES})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(T_TSAN)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/sdk ${CMAKE_SOURCE_DIR}/tests)
    target_compile_options(${name} PRIVATE -fsanitize=thread -g -O1 ${ZAX_WARNINGS})
    target_link_options(${name} PRIVATE -fsanitize=thread)
    find_package(Threads REQUIRED)
    target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main gtest Threads::Threads)
    _zax_register_test(${name} COMMAND ${name} LABELS ${T_LABELS} TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66" ${T_ENVIRONMENT} LOCK ${T_LOCK})
    return()
  endif()
  if(T_GL)
    list(APPEND T_LIBS zax_test_gl)
    if(ZAX_SANITIZE)
      # Mesa's driver keeps allocations past exit from a module it has already unloaded, so leak
      # reports there cannot be attributed or suppressed; memory errors are still caught.
      list(APPEND T_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endif()
  if(T_STANDIN)
    list(PREPEND T_LABELS wine integration)
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 600)
    endif()
    add_dependencies(${name} standin_host launcher ZAX)
    list(APPEND T_DEFINES
      STANDIN_HOST_EXE="$<TARGET_FILE:standin_host>"
      LAUNCHER_EXE="$<TARGET_FILE:launcher>"
      ZAX_MODULE_DLL="$<TARGET_FILE:ZAX>"
      MODULE_DIR="$<TARGET_FILE_DIR:ZAX>"
      TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/out")
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock $<IF:$<BOOL:${WIN32}>,zax_test_main,gtest_main>)
  # The test program's own files unoptimised: they compile in half the time (GoogleTest's templates),
  # and what they test, the tree's code in the libraries they link, keeps the build's optimisation.
  target_compile_options(${name} PRIVATE ${ZAX_WARNINGS} -O0)
  target_compile_definitions(${name} PRIVATE ZAX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data" ${T_DEFINES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/sdk)
  # Tests link the module's code in: the exports' declarations in sdk/ are plain, not imports.
  target_compile_definitions(${name} PRIVATE ZAX_BUILDING_MODULE)
  _zax_register_test(${name} COMMAND ${name} LABELS ${T_LABELS} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT ${T_ENVIRONMENT} LOCK ${T_LOCK} ${session})
endfunction()

# Registers one test with ctest, for zax_add_test alone.
function(_zax_register_test name)
  cmake_parse_arguments(R "SESSION" "TIMEOUT" "COMMAND;LABELS;ENVIRONMENT;LOCK" ${ARGN})
  add_test(NAME ${name} COMMAND ${R_COMMAND})
  if(NOT R_TIMEOUT)
    set(R_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${R_TIMEOUT} LABELS "${R_LABELS}")
  if(R_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${R_ENVIRONMENT}")
  endif()
  if(R_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${R_LOCK}")
  endif()
  if(R_SESSION)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "wine:1")
  endif()
endfunction()

# zax_subsystem_sources(): every *.cpp of the calling folder goes to the portable core, except the
# Win32 edges (*_win32.cpp), which go to zax_win32 in the Windows build.
function(zax_subsystem_sources)
  file(GLOB portable CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB edges CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_win32.cpp)
  if(edges)
    list(REMOVE_ITEM portable ${edges})
  endif()
  if(portable)
    target_sources(zax_core PRIVATE ${portable})
  endif()
  if(WIN32 AND edges)
    target_sources(zax_win32 PRIVATE ${edges})
  endif()
endfunction()

# zax_add_benchmark(<name> SOURCES ... [LIBS ...]): a native Google Benchmark program, linked with
# the portable core. Skipped in the Windows build and where the benchmark library is missing.
function(zax_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE zax_core ${B_LIBS} benchmark::benchmark)
  target_compile_options(${name} PRIVATE ${ZAX_WARNINGS})
endfunction()
