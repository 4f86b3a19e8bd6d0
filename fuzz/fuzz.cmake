# libFuzzer harness. Each fuzz/<target>/CMakeLists.txt includes this file and calls
#   zax_add_fuzzer(<target> SOURCES <files> [LIBS <libs>])
# which builds fuzz_<target> with ASan and UBSan against an instrumented copy of zax_core.
# Seeds live in fuzz/corpus/<target>/; scripts/fuzz.sh runs every target it finds.
# Fuzzers are built only with ZAX_FUZZERS=ON and clang (preset "fuzz").
# In the Windows build the same call makes fuzz_replay_<target> instead: the target's sources with
# fuzz_replay.cpp for a main, linked with the 32-bit zax_core, registered as the ctest test
# fuzz_replay_<target> that feeds it every file of fuzz/corpus/<target>/ under Wine.
# Included once per target folder: settings are recomputed, the shared library made once.

set(ZAX_FUZZ_ENABLED OFF)
if(ZAX_FUZZERS AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(ZAX_FUZZ_ENABLED ON)
elseif(ZAX_FUZZERS)
  message(WARNING "ZAX_FUZZERS needs a native clang build (use the \"fuzz\" preset); fuzzers skipped")
endif()

set(ZAX_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)

if(ZAX_FUZZ_ENABLED AND NOT TARGET zax_core_fuzz)
  # Every portable source, compiled again with coverage and sanitizers.
  get_target_property(_zax_core_sources zax_core SOURCES)
  add_library(zax_core_fuzz STATIC ${_zax_core_sources})
  target_include_directories(zax_core_fuzz PUBLIC $<TARGET_PROPERTY:zax_core,INCLUDE_DIRECTORIES>)
  # The overlay's credit line reads the generated version header.
  target_include_directories(zax_core_fuzz PRIVATE ${ZAX_GENERATED_DIR})
  target_compile_definitions(zax_core_fuzz PUBLIC $<TARGET_PROPERTY:zax_core,COMPILE_DEFINITIONS>)
  target_link_libraries(zax_core_fuzz PUBLIC $<TARGET_PROPERTY:zax_core,LINK_LIBRARIES>)
  target_compile_options(zax_core_fuzz PRIVATE -fsanitize=fuzzer-no-link ${ZAX_FUZZ_FLAGS})
  add_custom_target(zax_fuzzers)
endif()

function(zax_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    zax_add_fuzz_replay(${name} SOURCES ${F_SOURCES} LIBS ${F_LIBS})
    return()
  endif()
  if(NOT ZAX_FUZZ_ENABLED)
    return()
  endif()
  add_executable(fuzz_${name} ${F_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(fuzz_${name} PRIVATE zax_core_fuzz ${F_LIBS})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${ZAX_FUZZ_FLAGS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${ZAX_FUZZ_FLAGS})
  add_dependencies(zax_fuzzers fuzz_${name})
endfunction()

# zax_add_fuzz_replay(<target> SOURCES <files> [LIBS <libs>]): see above. A target without seeds
# fails its test: every fuzz target keeps a corpus.
function(zax_add_fuzz_replay name)
  cmake_parse_arguments(R "" "" "SOURCES;LIBS" ${ARGN})
  set(exe fuzz_replay_${name})
  add_executable(${exe} ${R_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_replay.cpp)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  # The Windows build's own code, its Win32 edges too: what the module runs in the host.
  target_link_libraries(${exe} PRIVATE zax_win32_all ${R_LIBS})
  target_compile_options(${exe} PRIVATE ${ZAX_WARNINGS})
  zax_add_test(${exe} COMMAND ${exe} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} LABELS fuzz wine)
endfunction()
