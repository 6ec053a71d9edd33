# The Debian package: both plug-in bundles where Linux hosts look for system-wide plug-ins (their
# install rules are in plugin/CMakeLists.txt), the offline analyzer with its manual page, and the
# documents Debian expects beside them; its debug symbols go into a companion package.
# The Python package is a second binary package beside it; each has a debug-symbols companion.
#   scripts/package.sh   ->   build/velmora-sondrel_<version>_<arch>.deb
#                             build/velmora-sondrel-dbgsym_<version>_<arch>.ddeb
#                             build/python3-sondrel_<version>_<arch>.deb
#                             build/python3-sondrel-dbgsym_<version>_<arch>.ddeb
set(VELMORA_PACKAGE_NAME velmora-sondrel)
set(VELMORA_DOC_DIR "share/doc/${VELMORA_PACKAGE_NAME}")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VELMORA_DEB_ARCH
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# Debian wants the changelog's newest entry to carry the package's version.
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^${VELMORA_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog must start with an entry for ${VELMORA_PACKAGE_NAME} "
    "${PROJECT_VERSION}, not: ${changelog_head}")
endif()

# Manual page and changelog are shipped compressed, reproducibly (no name or time in the header).
set(doc_out "${CMAKE_CURRENT_BINARY_DIR}/package-docs")
set(man_gz "${doc_out}/sondrel-analyze.1.gz")
set(changelog_gz "${doc_out}/changelog.gz")
set(catalog_man_gz "${doc_out}/sondrel-catalog.1.gz")
add_custom_command(OUTPUT "${man_gz}" "${changelog_gz}" "${catalog_man_gz}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${doc_out}"
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${PROJECT_SOURCE_DIR}/tools/sondrel-analyze/sondrel-analyze.1" "${man_gz}"
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${PROJECT_SOURCE_DIR}/packaging/changelog" "${changelog_gz}"
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${PROJECT_SOURCE_DIR}/python/man/sondrel-catalog.1" "${catalog_man_gz}"
  DEPENDS "${PROJECT_SOURCE_DIR}/tools/sondrel-analyze/sondrel-analyze.1"
          "${PROJECT_SOURCE_DIR}/packaging/changelog"
          "${PROJECT_SOURCE_DIR}/python/man/sondrel-catalog.1"
  VERBATIM)

# Everything the package holds; scripts/package.sh builds this target, not the whole tree.
add_custom_target(velmora_package_files ALL DEPENDS "${man_gz}" "${changelog_gz}" "${catalog_man_gz}")
add_dependencies(velmora_package_files VelmoraSondrel_VST3 VelmoraSondrel_LV2 sondrel-analyze)

install(TARGETS sondrel-analyze RUNTIME DESTINATION bin COMPONENT system)
install(FILES "${man_gz}" DESTINATION share/man/man1 COMPONENT system)
install(FILES README.md packaging/copyright "${changelog_gz}" DESTINATION "${VELMORA_DOC_DIR}"
  COMPONENT system)

# The Python package as a second binary package: the module links everything it needs statically,
# so it stands on its own beside Debian's python3 and numpy.
set(VELMORA_PYTHON_PACKAGE_NAME python3-sondrel)
install(FILES packaging/copyright "${changelog_gz}" DESTINATION "share/doc/${VELMORA_PYTHON_PACKAGE_NAME}"
  COMPONENT python EXCLUDE_FROM_ALL)
install(FILES "${catalog_man_gz}" DESTINATION share/man/man1 COMPONENT python EXCLUDE_FROM_ALL)
if(TARGET sondrel_python)
  add_dependencies(velmora_package_files sondrel_python)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VELMORA_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
# One .deb per component: "system" is velmora-sondrel, "python" is python3-sondrel. Each is
# named <name>_<version>_<arch>.deb, with <name>-dbgsym_<version>_<arch>.ddeb beside it holding
# the debug information split off its binaries (which ship stripped), found by build ID as gdb
# looks for it.
# The plug-in bundles are a component of their own (scripts/run.sh installs just them into the
# user's folders) packed into velmora-sondrel with the analyzer.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugins system python)
set(CPACK_COMPONENT_PLUGINS_GROUP system)
set(CPACK_COMPONENT_SYSTEM_GROUP system)
set(CPACK_COMPONENT_PYTHON_GROUP python)
set(CPACK_DEBIAN_SYSTEM_PACKAGE_NAME "${VELMORA_PACKAGE_NAME}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME "${VELMORA_PYTHON_PACKAGE_NAME}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/FixDebugPackage.cmake")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${VELMORA_DEB_ARCH}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora <packages@velmora.audio>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.audio")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from the binaries themselves, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X11 libraries for the plug-in's window at run time, out of dpkg-shlibdeps' sight.
# Any host with a window of its own has them; the analyzer and a headless host do not need them.
set(CPACK_DEBIAN_SYSTEM_PACKAGE_RECOMMENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
# Built for Debian 12's python3 (3.11); numpy is needed at run time only.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= 3.11), python3 (<< 3.12), python3-numpy")
# sondrel-catalog runs on Dask and draws its summaries with matplotlib; the module needs neither.
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-distributed, python3-matplotlib")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "loudness, true peak and spectrum measurement for Python
The Python module sondrel measures audio with the Velmora Sondrel engine:
integrated, short-term and momentary loudness (LUFS), loudness range, true
and sample peak, clipped frames, crest factor, mono loss, spectral tilt and
band shares. It meters numpy arrays as a stream or whole, reads WAV, AIFF,
FLAC and Ogg Vorbis files in blocks, and gives loudness over time and the
gain that normalises material to a target.")
set(CPACK_DEBIAN_SYSTEM_DESCRIPTION "stereo analysis plug-in (VST3, LV2) for mixing and mastering
Velmora Sondrel sits on a track or bus, passes the audio through untouched
and measures it: integrated and short-term loudness (LUFS), true peak,
sample peak, clipped frames, crest factor, mono loss, spectral tilt and the
power share of six bands. It judges the material against a Studio or Reel
profile, and either suggests settings for a five-stage processing chain or
verifies finished material.
.
The package holds the plug-in as VST3 (/usr/lib/vst3) and as LV2
(/usr/lib/lv2), and sondrel-analyze, which runs audio files through the
same processor offline and prints the measurements as text or JSON.")

include(CPack)
