# Third-party libraries as the same imported targets in both builds:
#   zax::opencv (core, imgproc, calib3d, imgcodecs with PNG)  zax::png  zax::jpeg  zax::assimp
#   (glTF importer)  zax::glew  zax::lzo  zax::minizip  zax::zlib  zax::glm
# Natively they come from Debian's -dev packages. In the win32 build they come from the static
# libraries that scripts/deps-win32.sh cross-builds into a cache outside the repository; zlib is
# Debian's libz-mingw-w64-dev (static archive, never the zlib1.dll import library).
#
# Includes are the same everywhere: <opencv2/...>, <png.h>, <jpeglib.h>, <assimp/...>, <GL/glew.h>,
# <lzo/lzo1x.h>, <minizip/unzip.h>, <zlib.h>, <glm/...>.

function(_zax_dep_static name location)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${location}")
  if(NOT EXISTS "${location}")
    message(FATAL_ERROR "deps: ${location} is missing; run scripts/deps-win32.sh")
  endif()
endfunction()

if(WIN32)
  set(ZAX_DEPS_PREFIX "" CACHE PATH
      "Prefix of the cross-built libraries (empty: the cache that scripts/deps-win32.sh reports)")
  set(_zax_deps_script ${CMAKE_CURRENT_LIST_DIR}/../scripts/deps-win32.sh)
  if(ZAX_DEPS_PREFIX)
    set(_zax_deps ${ZAX_DEPS_PREFIX})
    if(NOT EXISTS ${_zax_deps}/.complete)
      message(FATAL_ERROR "deps: ZAX_DEPS_PREFIX=${_zax_deps} holds no complete build (no .complete stamp)")
    endif()
  else()
    # Asked on every configure, so a new package version or flag is never served an old cache.
    execute_process(COMMAND bash ${_zax_deps_script} --print-prefix
      OUTPUT_VARIABLE _zax_deps ERROR_VARIABLE _zax_deps_err RESULT_VARIABLE _zax_deps_rc
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_zax_deps_rc EQUAL 3)
      message(FATAL_ERROR
        "deps: the cross-built libraries are not built (expected in ${_zax_deps}).\n"
        "Run: bash scripts/deps-win32.sh   (once per machine; about 7 minutes on two idle cores,"
        " longer on a busy one)")
    elseif(NOT _zax_deps_rc EQUAL 0)
      message(FATAL_ERROR "deps: scripts/deps-win32.sh --print-prefix failed:\n${_zax_deps_err}")
    endif()
  endif()
  message(STATUS "deps: cross-built libraries in ${_zax_deps}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${_zax_deps})
  set(ZAX_DEPS_DIR_USED ${_zax_deps} CACHE INTERNAL "")
  set(_mingw /usr/i686-w64-mingw32)

  _zax_dep_static(zax::zlib ${_mingw}/lib/libz.a)

  _zax_dep_static(zax::lzo ${_zax_deps}/lib/liblzo2.a)
  set_target_properties(zax::lzo PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_zax_deps}/include)

  _zax_dep_static(zax::glew ${_zax_deps}/lib/libglew32s.a)
  set_target_properties(zax::glew PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_zax_deps}/include
    INTERFACE_COMPILE_DEFINITIONS GLEW_STATIC
    INTERFACE_LINK_LIBRARIES opengl32)

  _zax_dep_static(zax::minizip ${_zax_deps}/lib/libminizip.a)
  set_target_properties(zax::minizip PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_zax_deps}/include
    INTERFACE_LINK_LIBRARIES zax::zlib)

  _zax_dep_static(zax::png ${_zax_deps}/lib/libpng16.a)
  set_target_properties(zax::png PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_zax_deps}/include
    INTERFACE_LINK_LIBRARIES zax::zlib)

  _zax_dep_static(zax::jpeg ${_zax_deps}/lib/libjpeg.a)
  set_target_properties(zax::jpeg PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_zax_deps}/include)

  # Assimp reads zip archives through our minizip.
  _zax_dep_static(zax::assimp ${_zax_deps}/lib/libassimp.a)
  set_target_properties(zax::assimp PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_zax_deps}/include
    INTERFACE_LINK_LIBRARIES "zax::minizip;zax::zlib")

  # OpenCV's static modules in link order, each naming what it needs after it.
  set(_cv_prev "")
  foreach(m core imgproc flann features2d calib3d imgcodecs)
    _zax_dep_static(zax::opencv_${m} ${_zax_deps}/lib/libopencv_${m}460.a)
    set_target_properties(zax::opencv_${m} PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${_zax_deps}/include/opencv4
      INTERFACE_LINK_LIBRARIES "${_cv_prev}")
    set(_cv_prev zax::opencv_${m})
  endforeach()
  set_property(TARGET zax::opencv_core PROPERTY INTERFACE_LINK_LIBRARIES zax::zlib)
  set_property(TARGET zax::opencv_imgcodecs APPEND PROPERTY INTERFACE_LINK_LIBRARIES zax::png)
  add_library(zax::opencv INTERFACE IMPORTED GLOBAL)
  set_target_properties(zax::opencv PROPERTIES INTERFACE_LINK_LIBRARIES zax::opencv_imgcodecs)

  # GLM is header-only and the same for both builds; expose only its own folder, never all of
  # /usr/include, to the cross compiler.
  set(_glm_root ${CMAKE_BINARY_DIR}/_deps/glm-include)
  if(NOT EXISTS /usr/include/glm/glm.hpp)
    message(FATAL_ERROR "deps: /usr/include/glm missing (install libglm-dev via scripts/setup.sh)")
  endif()
  file(MAKE_DIRECTORY ${_glm_root})
  file(CREATE_LINK /usr/include/glm ${_glm_root}/glm SYMBOLIC)
  add_library(zax::glm INTERFACE IMPORTED GLOBAL)
  set_target_properties(zax::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_glm_root})
else()
  find_package(ZLIB REQUIRED)
  find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc calib3d imgcodecs)
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_path(ZAX_ASSIMP_INCLUDE assimp/Importer.hpp REQUIRED)
  find_library(ZAX_ASSIMP_LIB assimp REQUIRED)
  find_package(OpenGL REQUIRED)
  find_path(ZAX_GLEW_INCLUDE GL/glew.h REQUIRED)
  find_library(ZAX_GLEW_LIB GLEW REQUIRED)
  find_path(ZAX_LZO_INCLUDE lzo/lzo1x.h REQUIRED)
  find_library(ZAX_LZO_LIB lzo2 REQUIRED)
  find_path(ZAX_MINIZIP_INCLUDE minizip/unzip.h REQUIRED)
  find_library(ZAX_MINIZIP_LIB minizip REQUIRED)
  find_path(ZAX_GLM_INCLUDE glm/glm.hpp REQUIRED)

  add_library(zax::zlib INTERFACE IMPORTED GLOBAL)
  set_target_properties(zax::zlib PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

  add_library(zax::opencv INTERFACE IMPORTED GLOBAL)
  set_target_properties(zax::opencv PROPERTIES
    INTERFACE_LINK_LIBRARIES "opencv_core;opencv_imgproc;opencv_calib3d;opencv_imgcodecs")

  add_library(zax::png INTERFACE IMPORTED GLOBAL)
  set_target_properties(zax::png PROPERTIES INTERFACE_LINK_LIBRARIES PNG::PNG)

  add_library(zax::jpeg INTERFACE IMPORTED GLOBAL)
  set_target_properties(zax::jpeg PROPERTIES INTERFACE_LINK_LIBRARIES JPEG::JPEG)

  add_library(zax::assimp UNKNOWN IMPORTED GLOBAL)
  set_target_properties(zax::assimp PROPERTIES IMPORTED_LOCATION ${ZAX_ASSIMP_LIB}
    INTERFACE_INCLUDE_DIRECTORIES ${ZAX_ASSIMP_INCLUDE})

  add_library(zax::glew UNKNOWN IMPORTED GLOBAL)
  set_target_properties(zax::glew PROPERTIES IMPORTED_LOCATION ${ZAX_GLEW_LIB}
    INTERFACE_INCLUDE_DIRECTORIES ${ZAX_GLEW_INCLUDE}
    INTERFACE_LINK_LIBRARIES OpenGL::GL)

  add_library(zax::lzo UNKNOWN IMPORTED GLOBAL)
  set_target_properties(zax::lzo PROPERTIES IMPORTED_LOCATION ${ZAX_LZO_LIB}
    INTERFACE_INCLUDE_DIRECTORIES ${ZAX_LZO_INCLUDE})

  add_library(zax::minizip UNKNOWN IMPORTED GLOBAL)
  set_target_properties(zax::minizip PROPERTIES IMPORTED_LOCATION ${ZAX_MINIZIP_LIB}
    INTERFACE_INCLUDE_DIRECTORIES ${ZAX_MINIZIP_INCLUDE}
    INTERFACE_LINK_LIBRARIES zax::zlib)

  add_library(zax::glm INTERFACE IMPORTED GLOBAL)
  set_target_properties(zax::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZAX_GLM_INCLUDE})
endif()
