# JUCE comes from Debian's source package, unpacked by scripts/fetch-juce.sh.
set(VELMORA_JUCE_DIR "${PROJECT_SOURCE_DIR}/.deps/juce" CACHE PATH "Unpacked JUCE source tree")
if(NOT EXISTS "${VELMORA_JUCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "JUCE not found in ${VELMORA_JUCE_DIR}: run scripts/setup.sh first")
endif()
add_subdirectory("${VELMORA_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

find_package(PkgConfig REQUIRED)

# Compiles the named JUCE modules once, into one static library with the given settings.
function(velmora_add_juce_library name)
  cmake_parse_arguments(arg "" "" "MODULES;DEFINITIONS" ${ARGN})
  add_library(${name} STATIC)
  list(TRANSFORM arg_MODULES PREPEND juce::)
  target_link_libraries(${name} PRIVATE ${arg_MODULES} PUBLIC juce::juce_recommended_config_flags)
  target_compile_definitions(${name} PUBLIC ${arg_DEFINITIONS})
  # Re-export what the modules gave this library privately (include paths, module-availability
  # definitions), without re-adding the module sources to every consumer.
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# The JUCE the tests, tools and benchmarks link: every module they use, with VST3 hosting so that
# tests load the built bundle as a host would (the VST3 client then includes the SDK headers-only).
velmora_add_juce_library(velmora_juce
  MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_dsp
  DEFINITIONS JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_VST3_CAN_REPLACE_VST2=0 JUCE_PLUGINHOST_VST3=1
    JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0 JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0)
# Address and undefined-behaviour checks leave JUCE as the release build compiles it (so the
# sanitizer build takes it from the compiler cache): instrumenting its unity files costs the
# better part of an hour on two cores, and those runtimes work with uninstrumented libraries.
function(velmora_juce_without_sanitizer name)
  if(VELMORA_SANITIZER AND NOT VELMORA_SANITIZER MATCHES "thread")
    set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS "")
  endif()
endfunction()
velmora_juce_without_sanitizer(velmora_juce)

# The system libraries JUCE's Linux platform layer needs at link time.
pkg_check_modules(VELMORA_SYSLIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa libpng libjpeg
  zlib flac vorbis vorbisenc vorbisfile ogg)
target_link_libraries(velmora_juce PUBLIC PkgConfig::VELMORA_SYSLIBS ${CMAKE_DL_LIBS} pthread rt)

# Our own code that uses JUCE: JUCE's recommended warnings and config.
add_library(velmora_juce_code INTERFACE)
target_link_libraries(velmora_juce_code INTERFACE velmora_juce juce::juce_recommended_warning_flags)

# The JUCE the shipped plug-ins carry: a host process holds many plug-ins, so each carries only
# what it runs (no plug-in hosting, no audio file formats, no DSP module) and keeps it to itself.
# Hidden visibility and one section per function let the linker drop whatever the plug-in never
# reaches, including JUCE's image loaders and the system image libraries behind them (see
# plugin/CMakeLists.txt); the version scripts there leave only the formats' entry points visible.
velmora_add_juce_library(velmora_juce_plugin
  MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_processors
  DEFINITIONS JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_VST3_CAN_REPLACE_VST2=0 JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LV2=0 JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1 JUCE_MODAL_LOOPS_PERMITTED=0)
set_target_properties(velmora_juce_plugin PROPERTIES
  C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
velmora_juce_without_sanitizer(velmora_juce_plugin)
target_compile_options(velmora_juce_plugin PRIVATE -ffunction-sections -fdata-sections)
# Everything built against it goes into the Debian package: hardened, with debug information for
# the package's debug-symbols companion.
target_link_libraries(velmora_juce_plugin PUBLIC velmora_hardening)
pkg_check_modules(VELMORA_PLUGIN_SYSLIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng
  libjpeg zlib)
target_link_libraries(velmora_juce_plugin PUBLIC PkgConfig::VELMORA_PLUGIN_SYSLIBS ${CMAKE_DL_LIBS}
  pthread rt)
