# Install rules (`cmake --install`, and the Debian package of packaging/debian, built by
# packaging/build-deb.sh). Only the program and what it runs with: no static libraries (the
# package is a service, not a development kit).
include(GNUInstallDirs)
# Relative to the prefix; the Debian package names /lib/systemd/system, where bookworm's
# debhelper looks for the units whose maintainer-script snippets it writes.
set(SORREL_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING "folder of the systemd unit")
install(TARGETS sorrel-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sorrel-host.service DESTINATION ${SORREL_SYSTEMD_UNIT_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sorrel-host.conf DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/sorrel)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sorrel-host.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/site/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sorrel/site)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sorrel-host.sysusers DESTINATION lib/sysusers.d RENAME sorrel-host.conf)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sorrel-host.tmpfiles DESTINATION lib/tmpfiles.d RENAME sorrel-host.conf)

# The unit runs as the user sorrel and writes /var/lib/sorrel and /var/log/sorrel. A direct
# install into /usr as root (no DESTDIR: not a staged or packaged install) makes them at
# once; any other install prints the two commands that do.
install(CODE [[
  set(sysusers "${CMAKE_INSTALL_PREFIX}/lib/sysusers.d/sorrel-host.conf")
  set(tmpfiles "${CMAKE_INSTALL_PREFIX}/lib/tmpfiles.d/sorrel-host.conf")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if("$ENV{DESTDIR}" STREQUAL "" AND CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND uid STREQUAL "0")
    message(STATUS "Making the user sorrel and its folders: systemd-sysusers, systemd-tmpfiles")
    execute_process(COMMAND systemd-sysusers "${sysusers}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND systemd-tmpfiles --create "${tmpfiles}" COMMAND_ERROR_IS_FATAL ANY)
  elseif("$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "The unit needs the user sorrel and its folders; as root run:\n"
                   "  systemd-sysusers ${sysusers}\n  systemd-tmpfiles --create ${tmpfiles}")
  endif()
]])
