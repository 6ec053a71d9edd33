# The fuzzing build: the path a file takes through sondrel-analyze (front door, JUCE's reader, the
# engine and the loudness report) built with clang, libFuzzer's coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer, JUCE's audio format code included. Configured by scripts/fuzz.sh
# and scripts/test.sh:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELMORA_FUZZ needs clang and its fuzzer runtime: configure with CC=clang CXX=clang++")
endif()

# Undefined behaviour stops the input like a crash does, so the fuzzer keeps it.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
set(VELMORA_SANITIZER "address,undefined") # the engine leaves out its ifunc-chosen clones

add_subdirectory(analyzer)

# Only the three JUCE modules that reading needs, compiled straight from their module files:
# no juceaide, no GUI, small enough to build in CI.
set(VELMORA_JUCE_DIR "${PROJECT_SOURCE_DIR}/.deps/juce" CACHE PATH "Unpacked JUCE source tree")
set(juce_modules "${VELMORA_JUCE_DIR}/modules")
if(NOT EXISTS "${juce_modules}/juce_audio_formats/juce_audio_formats.cpp")
  message(FATAL_ERROR "JUCE not found in ${VELMORA_JUCE_DIR}: run scripts/setup.sh first")
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib)
add_library(velmora_juce_formats STATIC
  "${juce_modules}/juce_core/juce_core.cpp"
  "${juce_modules}/juce_core/juce_core_CompilationTime.cpp"
  "${juce_modules}/juce_audio_basics/juce_audio_basics.cpp"
  "${juce_modules}/juce_audio_formats/juce_audio_formats.cpp")
target_include_directories(velmora_juce_formats SYSTEM PUBLIC "${juce_modules}")
target_compile_definitions(velmora_juce_formats PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_MODULE_AVAILABLE_juce_core=1
  JUCE_MODULE_AVAILABLE_juce_audio_basics=1
  JUCE_MODULE_AVAILABLE_juce_audio_formats=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_USE_CURL=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_compile_features(velmora_juce_formats PUBLIC cxx_std_17)
# Two checks JUCE fails by design, left out for its code alone: its FLAC reader shifts negative
# samples left (defined since C++20, and what every compiler does), and its MemoryBlock copies
# zero bytes from a null pointer.
target_compile_options(velmora_juce_formats PRIVATE -fno-sanitize=shift-base,nonnull-attribute)
target_link_libraries(velmora_juce_formats PUBLIC PkgConfig::VELMORA_CODECS ${CMAKE_DL_LIBS} pthread rt)

# Our reading code, compiled again against that library.
add_library(sondrel_reading_fuzz STATIC tools/reading/Source.cpp tools/reading/FrontDoor.cpp
  tools/reading/RawInput.cpp tools/reading/Blocks.cpp)
target_include_directories(sondrel_reading_fuzz PUBLIC tools/reading)
target_link_libraries(sondrel_reading_fuzz PUBLIC velmora_juce_formats PRIVATE velmora_warnings)

# Seed corpora: small files of every format and sample type, and a few with odd chunks.
add_executable(make_fuzz_seeds fuzz/MakeSeeds.cpp)
target_link_libraries(make_fuzz_seeds PRIVATE velmora_juce_formats -fsanitize=fuzzer-no-link)
set(seed_dir "${CMAKE_BINARY_DIR}/seeds")
add_custom_command(OUTPUT "${seed_dir}/.made"
  COMMAND make_fuzz_seeds "${seed_dir}"
  COMMAND ${CMAKE_COMMAND} -E touch "${seed_dir}/.made"
  DEPENDS make_fuzz_seeds
  COMMENT "Writing the fuzzing seed corpora")
add_custom_target(fuzz_seeds ALL DEPENDS "${seed_dir}/.made")

enable_testing()
foreach(format wav aiff flac ogg)
  add_executable(${format}_fuzzer fuzz/ReadFuzzer.cpp)
  target_compile_definitions(${format}_fuzzer PRIVATE FUZZ_FORMAT_${format}=1)
  target_link_libraries(${format}_fuzzer PRIVATE sondrel_reading_fuzz velmora_report velmora_warnings
    -fsanitize=fuzzer)
  add_dependencies(${format}_fuzzer fuzz_seeds)

  # Every seed and every input a campaign ever found, run once each: a crash, a leak, undefined
  # behaviour, an input slower than the limit or an allocation past it fails the test.
  add_test(NAME fuzz_replay_${format}
    COMMAND ${format}_fuzzer -runs=0 -timeout=20 -rss_limit_mb=512 -detect_leaks=1
      "${seed_dir}/${format}" "${PROJECT_SOURCE_DIR}/tests/fuzz/regressions/${format}")
  set_tests_properties(fuzz_replay_${format} PROPERTIES TIMEOUT 600
    ENVIRONMENT "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endforeach()
