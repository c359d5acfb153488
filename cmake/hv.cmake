# One place declares how every library, test, fuzz target and benchmark is built.
#
#   hv_library(NAME DEPS <targets...>)
#     Builds every .cpp of the calling folder (recursively, leaving out subfolders that hold a
#     CMakeLists.txt: they are libraries of their own) that is not a test (*_test.cpp), a fuzz
#     target (*_fuzz.cpp), a program entry (main.cpp) or a test program or helper under testing/
#     into the static library hv_NAME, aliased hv::NAME. Tests of the folder become one
#     GoogleTest binary NAME_test registered with CTest; each *_fuzz.cpp becomes a libFuzzer
#     target named after the file when HV_FUZZ is on.
#     TEST_DEPS adds libraries the tests alone link; TEST_PROPERTIES sets CTest properties on
#     every test of the binary. FIXTURE_TESTS lists the tests (GoogleTest names, `*` allowed)
#     that need the CTest fixture FIXTURE: they alone require it, so the other tests of the
#     binary run whether or not the fixture could be set up. OPENS_WINDOWS marks a folder whose
#     tests open GL windows.
#   hv_program(NAME SRCS <files...> DEPS <targets...> [STATIC])
#     STATIC links the program with -static in builds without sanitizers (HV_STATIC_LINK).
#
# Fuzz builds (HV_FUZZ) declare no program, and build a library only when a fuzz target links
# it: `cmake --build build/fuzz` builds every fuzz target and nothing else.
#
# Libraries format through ${HV_FMT}, never fmt::fmt by name: Debian's libfmt has no static
# archive, so the builds that link programs statically use fmt header-only throughout, and one
# program must not mix the two forms. Those builds also take Nettle (SHA-256), GMP and MPFR (for
# CGAL) from their static archives.
#   hv_golden_library(<source>)
#     Builds the golden-file helper hv_golden (tests only) and the one `bless` target:
#     `cmake --build <build> --target bless` copies every actual file a failed golden comparison
#     left in <build>/golden-out over its reference and lists them.
#
# Sources under a folder's testdata/, and those under testing/ that are not tests, belong to no
# library of the folder.

# Script mode, run by the bless target: HV_BLESS_DIR holds, beside each actual file, a
# "<actual>.reference" file naming the reference it replaces.
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT DEFINED HV_BLESS_DIR)
    message(FATAL_ERROR "hv.cmake runs as a script only to bless: pass -DHV_BLESS_DIR=<dir>")
  endif()
  file(GLOB_RECURSE sidecars LIST_DIRECTORIES false "${HV_BLESS_DIR}/*.reference")
  list(SORT sidecars)
  if(NOT sidecars)
    message(STATUS "bless: nothing to accept in ${HV_BLESS_DIR}")
  endif()
  foreach(sidecar ${sidecars})
    string(REGEX REPLACE "\\.reference$" "" actual "${sidecar}")
    file(STRINGS "${sidecar}" reference LIMIT_COUNT 1)
    if(NOT EXISTS "${actual}" OR reference STREQUAL "")
      message(FATAL_ERROR "bless: ${sidecar} names no actual file or no reference")
    endif()
    get_filename_component(reference_dir "${reference}" DIRECTORY)
    file(MAKE_DIRECTORY "${reference_dir}")
    file(COPY_FILE "${actual}" "${reference}")
    message(STATUS "bless: ${reference}")
    # The scene's diff images go with its actual files.
    string(REGEX REPLACE "\\.actual\\.[^./]*$" "" scene "${actual}")
    file(GLOB diffs "${scene}.diff.*")
    file(REMOVE "${actual}" "${sidecar}" ${diffs})
  endforeach()
  return()
endif()

if(NOT HV_FUZZ)
  find_program(HV_CCACHE ccache)
  if(HV_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${HV_CCACHE} CACHE STRING "" FORCE)
    set(CMAKE_C_COMPILER_LAUNCHER ${HV_CCACHE} CACHE STRING "" FORCE)
  endif()
endif()

set(HV_WARNINGS -Wall -Wextra -Wpedantic)
if(HV_WERROR)
  list(APPEND HV_WARNINGS -Werror)
endif()
# Worker and workbench must compute bit-identical floats.
set(HV_FLOAT_FLAGS -ffp-contract=off -fno-fast-math)

if(HV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(HV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(HV_FUZZ)
  # clang with libstdc++ 12 lacks a usable <expected>; tools/fuzz-compat supplies one for fuzz
  # builds only.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/tools/fuzz-compat)
  set(HV_TESTS OFF)
endif()

# The worker starts several times faster linked statically; sanitizer and fuzz builds cannot link
# that way and stay dynamic.
if(HV_SANITIZE OR HV_TSAN OR HV_FUZZ)
  set(HV_STATIC_LINK OFF)
else()
  set(HV_STATIC_LINK ON)
endif()

find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
if(HV_STATIC_LINK)
  set(HV_FMT fmt::fmt-header-only)
  # The archives are looked up under names of their own, so that a build folder configured
  # before keeps no shared library in their place.
  find_library(HV_NETTLE_ARCHIVE NAMES libnettle.a REQUIRED)
  add_library(PkgConfig::NETTLE INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::NETTLE INTERFACE ${HV_NETTLE_ARCHIVE})
  find_library(HV_GMP_ARCHIVE NAMES libgmp.a REQUIRED)
  find_library(HV_GMPXX_ARCHIVE NAMES libgmpxx.a REQUIRED)
  add_library(PkgConfig::GMP INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::GMP INTERFACE ${HV_GMPXX_ARCHIVE} ${HV_GMP_ARCHIVE})
  # CGAL's own search for GMP and MPFR takes these as found.
  find_library(HV_MPFR_ARCHIVE NAMES libmpfr.a REQUIRED)
  find_path(GMP_INCLUDE_DIR gmp.h REQUIRED)
  find_path(GMPXX_INCLUDE_DIR gmpxx.h REQUIRED)
  find_path(MPFR_INCLUDE_DIR mpfr.h REQUIRED)
  set(GMP_LIBRARIES ${HV_GMP_ARCHIVE})
  set(GMPXX_LIBRARIES ${HV_GMPXX_ARCHIVE})
  set(MPFR_LIBRARIES ${HV_MPFR_ARCHIVE})
else()
  set(HV_FMT fmt::fmt)
  pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmp gmpxx)
  pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
endif()

function(hv_apply_flags target)
  target_compile_options(${target} PRIVATE ${HV_WARNINGS} ${HV_FLOAT_FLAGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

function(hv_library NAME)
  cmake_parse_arguments(A "OPENS_WINDOWS" "FIXTURE" "DEPS;TEST_DEPS;TEST_PROPERTIES;FIXTURE_TESTS"
                        ${ARGN})
  if(A_OPENS_WINDOWS)
    # The GL driver's threads keep thread-local storage that LeakSanitizer's tracer can fault on
    # when it scans it at exit; those tests leave thread-local storage out of the scan.
    list(APPEND A_TEST_PROPERTIES ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=string_append::use_tls=0")
  endif()
  file(GLOB_RECURSE all_srcs CONFIGURE_DEPENDS
       RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE sub_lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(sub_dirs)
  foreach(list_file ${sub_lists})
    get_filename_component(sub_dir ${list_file} DIRECTORY)
    list(APPEND sub_dirs ${sub_dir})
  endforeach()
  set(lib_srcs)
  set(test_srcs)
  set(fuzz_srcs)
  foreach(src ${all_srcs})
    set(in_sub OFF)
    foreach(sub_dir ${sub_dirs})
      string(FIND "${src}" "${sub_dir}/" at)
      if(at EQUAL 0)
        set(in_sub ON)
      endif()
    endforeach()
    if(in_sub OR src MATCHES "(^|/)testdata/")
      continue()
    elseif(src MATCHES "_test\\.cpp$")
      list(APPEND test_srcs ${src})
    elseif(src MATCHES "(^|/)testing/")
      # Test programs and test helpers; their CMake lists name them.
      continue()
    elseif(src MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_srcs ${src})
    elseif(NOT src MATCHES "(^|/)main\\.cpp$")
      list(APPEND lib_srcs ${src})
    endif()
  endforeach()

  if(lib_srcs)
    add_library(hv_${NAME} STATIC ${lib_srcs})
    if(HV_FUZZ)
      set_target_properties(hv_${NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    hv_apply_flags(hv_${NAME})
    target_link_libraries(hv_${NAME} PUBLIC ${A_DEPS})
  else()
    # A folder whose code is still to come.
    add_library(hv_${NAME} INTERFACE)
    target_include_directories(hv_${NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(hv_${NAME} INTERFACE ${A_DEPS})
  endif()
  add_library(hv::${NAME} ALIAS hv_${NAME})

  if(HV_TESTS AND test_srcs)
    add_executable(${NAME}_test ${test_srcs})
    hv_apply_flags(${NAME}_test)
    target_link_libraries(${NAME}_test PRIVATE hv_${NAME} ${A_TEST_DEPS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${NAME}_test PRIVATE
      HV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" HV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    set(discovery DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        DISCOVERY_TIMEOUT 60)
    set(properties)
    if(A_TEST_PROPERTIES)
      set(properties PROPERTIES ${A_TEST_PROPERTIES})
    endif()
    if(A_FIXTURE_TESTS)
      list(JOIN A_FIXTURE_TESTS ":" fixture_filter)
      gtest_discover_tests(${NAME}_test ${discovery} TEST_FILTER "-${fixture_filter}"
        TEST_LIST ${NAME}_OTHER_TESTS ${properties})
      gtest_discover_tests(${NAME}_test ${discovery} TEST_FILTER "${fixture_filter}"
        TEST_LIST ${NAME}_FIXTURE_TESTS
        PROPERTIES ${A_TEST_PROPERTIES} FIXTURES_REQUIRED ${A_FIXTURE})
    else()
      gtest_discover_tests(${NAME}_test ${discovery} ${properties})
    endif()
  endif()

  if(HV_FUZZ)
    foreach(src ${fuzz_srcs})
      get_filename_component(stem ${src} NAME_WE)
      add_executable(${stem} ${src})
      hv_apply_flags(${stem})
      target_link_libraries(${stem} PRIVATE hv_${NAME})
      target_link_options(${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
    endforeach()
  endif()
endfunction()

function(hv_program NAME)
  if(HV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "STATIC" "" "SRCS;DEPS" ${ARGN})
  add_executable(${NAME} ${A_SRCS})
  hv_apply_flags(${NAME})
  target_link_libraries(${NAME} PRIVATE ${A_DEPS})
  if(A_STATIC AND HV_STATIC_LINK)
    target_link_options(${NAME} PRIVATE -static)
  endif()
endfunction()

function(hv_golden_library SRC)
  if(NOT HV_TESTS OR TARGET hv_golden)
    return()
  endif()
  add_library(hv_golden STATIC ${SRC})
  hv_apply_flags(hv_golden)
  target_link_libraries(hv_golden PUBLIC GTest::gtest)
  set(out ${CMAKE_BINARY_DIR}/golden-out)
  target_compile_definitions(hv_golden PRIVATE HV_GOLDEN_OUT="${out}"
    HV_CMAKE_COMMAND="${CMAKE_COMMAND}" HV_BLESS_SCRIPT="${PROJECT_SOURCE_DIR}/cmake/hv.cmake")
  add_library(hv::golden ALIAS hv_golden)
  add_custom_target(bless
    COMMAND ${CMAKE_COMMAND} -DHV_BLESS_DIR=${out} -P ${PROJECT_SOURCE_DIR}/cmake/hv.cmake
    COMMENT "Accepting the actual files of failed golden comparisons" USES_TERMINAL VERBATIM)
endfunction()
