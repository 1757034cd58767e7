# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE).
# The binary package installs under /usr; a source package keeps the tree at its own root.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
