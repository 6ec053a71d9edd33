# The catalogue scan (sondrel.catalog and the sondrel-catalog command): pure Python beside the
# compiled module, copied into the build tree's package so that `PYTHONPATH=build/python` (or
# build/python/sondrel-catalog) runs it, and installed with the Python package.
set(catalog_files __init__.py __main__.py cli.py export.py gains.py progress.py runner.py scanner.py
  specs.py store.py task.py delivery-specs.json)
set(catalog_copied)
foreach(f ${catalog_files} ../../sondrel-catalog)
  get_filename_component(name "${f}" NAME)
  if(name STREQUAL "sondrel-catalog")
    set(target "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  else()
    set(target "${package_dir}/catalog/${name}")
  endif()
  add_custom_command(OUTPUT "${target}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_SOURCE_DIR}/sondrel/catalog/${f}" "${target}"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/sondrel/catalog/${f}" VERBATIM)
  list(APPEND catalog_copied "${target}")
endforeach()
add_custom_target(sondrel_catalog ALL DEPENDS ${catalog_copied})

list(TRANSFORM catalog_files PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/sondrel/catalog/")
install(FILES ${catalog_files} DESTINATION lib/python3/dist-packages/sondrel/catalog COMPONENT python
  EXCLUDE_FROM_ALL)
install(PROGRAMS "${CMAKE_CURRENT_SOURCE_DIR}/sondrel-catalog" DESTINATION bin COMPONENT python
  EXCLUDE_FROM_ALL)
