# Run by CPack alone as it stages the package (CPACK_INSTALL_SCRIPTS): what
# only the Debian package carries, not `cmake --install`.
file(INSTALL "${CMAKE_CURRENT_LIST_DIR}/nobr.lintian-overrides"
     DESTINATION "${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides" RENAME nobr)
