# JUCE comes from Debian's source package, unpacked by scripts/fetch-juce.sh.
set(VELMORA_JUCE_DIR "${PROJECT_SOURCE_DIR}/.deps/juce" CACHE PATH "Unpacked JUCE source tree")
if(NOT EXISTS "${VELMORA_JUCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "JUCE not found in ${VELMORA_JUCE_DIR}: run scripts/setup.sh first")
endif()
add_subdirectory("${VELMORA_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# All JUCE modules are compiled once, into this one library, which the plug-in, the kit, the
# tools and the tests all link. VST3 hosting is compiled in so tests can load the built bundle
# as a host would; the VST3 client includes the SDK headers-only when hosting is present.
add_library(velmora_juce STATIC)
target_link_libraries(velmora_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags)
target_compile_definitions(velmora_juce PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_PLUGINHOST_VST3=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_MODAL_LOOPS_PERMITTED=0)
# Re-export what the modules gave this library privately (include paths, module-availability
# definitions, system libraries), without re-adding the module sources to every consumer.
target_include_directories(velmora_juce INTERFACE
  $<TARGET_PROPERTY:velmora_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(velmora_juce INTERFACE
  $<TARGET_PROPERTY:velmora_juce,COMPILE_DEFINITIONS>)
set_target_properties(velmora_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Address and undefined-behaviour checks leave JUCE as the release build compiles it (so the
# sanitizer build takes it from the compiler cache): instrumenting its unity files costs the
# better part of an hour on two cores, and those runtimes work with uninstrumented libraries.
if(VELMORA_SANITIZER AND NOT VELMORA_SANITIZER MATCHES "thread")
  set_property(TARGET velmora_juce PROPERTY COMPILE_OPTIONS "")
endif()

# The system libraries JUCE's Linux platform layer needs at link time.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_SYSLIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa libpng libjpeg
  zlib flac vorbis vorbisenc vorbisfile ogg)
target_link_libraries(velmora_juce PUBLIC PkgConfig::VELMORA_SYSLIBS ${CMAKE_DL_LIBS} pthread rt)

# Our own code that uses JUCE: JUCE's recommended warnings and config.
add_library(velmora_juce_code INTERFACE)
target_link_libraries(velmora_juce_code INTERFACE velmora_juce juce::juce_recommended_warning_flags)
