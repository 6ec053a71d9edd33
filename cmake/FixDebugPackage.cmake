# Runs after CPack (CPACK_POST_BUILD_SCRIPTS) on the debug-symbols package it wrote beside the .deb.
# CMake 3.25's debuginfo packages list the staging folder's absolute paths in DEBIAN/md5sums and
# carry neither copyright nor changelog, which dpkg's checks and lintian reject. The package is
# repacked as Debian's own -dbgsym packages are made: relative paths in md5sums, debug files 0644,
# and its documentation folder a link to the main package's (which it depends on).
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(dir "${deb}" DIRECTORY)
  file(GLOB ddebs "${dir}/*-dbgsym_*.ddeb")
  foreach(ddeb IN LISTS ddebs)
    set(tree "${ddeb}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb -R "${ddeb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

    file(STRINGS "${tree}/DEBIAN/md5sums" sums)
    set(fixed "")
    foreach(line IN LISTS sums)
      string(REGEX REPLACE "^([0-9a-f]+)  .*-dbgsym/(usr/.*)$" "\\1  \\2" line "${line}")
      string(APPEND fixed "${line}\n")
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${fixed}")

    file(GLOB_RECURSE debug_files "${tree}/usr/lib/debug/*.debug")
    foreach(f IN LISTS debug_files)
      file(CHMOD "${f}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()

    file(STRINGS "${tree}/DEBIAN/control" package_line REGEX "^Package: ")
    string(REGEX REPLACE "^Package: (.*)-dbgsym$" "\\1" main_package "${package_line}")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK "${main_package}" "${tree}/usr/share/doc/${main_package}-dbgsym" SYMBOLIC)

    execute_process(COMMAND dpkg-deb --root-owner-group -Z${CPACK_DEBIAN_COMPRESSION_TYPE} --build "${tree}" "${ddeb}"
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
  endforeach()
endforeach()
