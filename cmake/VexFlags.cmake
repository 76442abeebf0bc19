# Flags shared by every target of the suite: link vex_flags and nothing else is needed.
add_library(vex_flags INTERFACE)
# Warnings are errors where the presets say so (CMAKE_COMPILE_WARNING_AS_ERROR), so that a new
# compiler can be tried before its warnings are fixed.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(vex_flags INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
elseif(MSVC)
  target_compile_options(vex_flags INTERFACE /W4 /utf-8 /Zc:__cplusplus /permissive-)
endif()
target_compile_definitions(
  vex_flags
  INTERFACE QT_NO_CAST_FROM_ASCII
            QT_NO_CAST_TO_ASCII
            QT_NO_CAST_FROM_BYTEARRAY
            QT_NO_URL_CAST_FROM_STRING
            QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
            QT_NO_FOREACH
            QT_NO_KEYWORDS
            QT_STRICT_ITERATORS
            QT_DISABLE_DEPRECATED_UP_TO=0x060400)
# SimpleIni converts through ICU on Linux (what Debian's pkg-config file links), through the
# system on Windows.
if(WIN32)
  target_compile_definitions(vex_flags INTERFACE SI_CONVERT_WIN32)
else()
  target_compile_definitions(vex_flags INTERFACE SI_CONVERT_ICU)
endif()
# GCC 12 reports impossible overlaps inside std::string when optimising (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(vex_flags INTERFACE -Wno-restrict)
endif()
if(VEX_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(vex_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
  target_link_options(vex_flags INTERFACE -fsanitize=address,undefined)
endif()
if(VEX_FUZZ)
  # Every library gets libFuzzer's coverage hooks and both sanitizers; only the fuzz targets link
  # libFuzzer's main. Warnings are the GCC build's business: clang's own do not fail this one.
  target_compile_options(vex_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                             -fno-omit-frame-pointer -fno-sanitize-recover=undefined -Wno-error)
  target_link_options(vex_flags INTERFACE -fsanitize=address,undefined)
endif()

# Qt's moc, uic and rcc run for every target that asks for them.
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC OFF)

# vex_library(<target> [QT <components>...] [LINKS <targets>...] [EXCLUDE <files>...])
# One library per source folder: every .cpp and .h of the calling folder belongs to it, but for
# main.cpp and the files named after EXCLUDE (which another target of the folder takes).
function(vex_library target)
  cmake_parse_arguments(ARG "" "" "QT;LINKS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    set(scope PUBLIC)
    add_library(${target} STATIC ${sources})
  else() # a folder whose code has not come yet
    set(scope INTERFACE)
    add_library(${target} INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR}/src)
  foreach(component IN LISTS ARG_QT)
    target_link_libraries(${target} ${scope} Qt6::${component})
  endforeach()
  target_link_libraries(${target} ${scope} vex_flags ${ARG_LINKS})
endfunction()

# vex_program(<target> <output name> LINKS <targets>...): a GUI program from the folder's main.cpp.
function(vex_program target output)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  # A windowed program: no console of its own where the system makes the difference.
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output} WIN32_EXECUTABLE ON
                                             RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_link_libraries(${target} PRIVATE vex_flags ${ARG_LINKS})
endfunction()
