# The Debian package: both plug-in bundles where Linux hosts look for system-wide plug-ins (their
# install rules are in plugin/CMakeLists.txt), the offline analyzer with its manual page, and the
# documents Debian expects beside them; its debug symbols go into a companion package.
#   scripts/package.sh   ->   build/velmora-sondrel_<version>_<arch>.deb
#                             build/velmora-sondrel-dbgsym_<version>_<arch>.ddeb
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
add_custom_command(OUTPUT "${man_gz}" "${changelog_gz}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${doc_out}"
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${PROJECT_SOURCE_DIR}/tools/sondrel-analyze/sondrel-analyze.1" "${man_gz}"
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${PROJECT_SOURCE_DIR}/packaging/changelog" "${changelog_gz}"
  DEPENDS "${PROJECT_SOURCE_DIR}/tools/sondrel-analyze/sondrel-analyze.1"
          "${PROJECT_SOURCE_DIR}/packaging/changelog"
  VERBATIM)

# Everything the package holds; scripts/package.sh builds this target, not the whole tree.
add_custom_target(velmora_package_files ALL DEPENDS "${man_gz}" "${changelog_gz}")
add_dependencies(velmora_package_files VelmoraSondrel_VST3 VelmoraSondrel_LV2 sondrel-analyze)

install(TARGETS sondrel-analyze RUNTIME DESTINATION bin COMPONENT analyzer)
install(FILES "${man_gz}" DESTINATION share/man/man1 COMPONENT analyzer)
install(FILES README.md packaging/copyright "${changelog_gz}" DESTINATION "${VELMORA_DOC_DIR}"
  COMPONENT docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VELMORA_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# <name>_<version>_<arch>.deb, and <name>-dbgsym_<version>_<arch>.ddeb beside it with the debug
# information split off the binaries (which ship stripped), found by build ID as gdb looks for it.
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
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "stereo analysis plug-in (VST3, LV2) for mixing and mastering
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
