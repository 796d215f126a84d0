# What a desktop needs to offer the program: the desktop entry, the AppStream
# metainfo, the program icon in the hicolor theme and the command-line companion's
# manual page. They go to SDX_DATADIR and SDX_MANDIR, below the install prefix unless
# absolute (the run script points them at the user's XDG data folder while the program
# itself goes to its own program folder, the prefix).

set(SDX_DATADIR "share" CACHE STRING "Folder for the desktop entry, metainfo and icons")
set(SDX_MANDIR "share/man" CACHE STRING "Folder for the manual pages")

set(_sdx_desktop_in ${PROJECT_SOURCE_DIR}/data/desktop/sonduvex32.desktop.in)
set(_sdx_desktop_out ${PROJECT_BINARY_DIR}/data/sonduvex32.desktop)
set(_sdx_metainfo_out ${PROJECT_BINARY_DIR}/data/io.github.sonduvex32.Sonduvex32.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/data/desktop/io.github.sonduvex32.Sonduvex32.metainfo.xml.in ${_sdx_metainfo_out}
  @ONLY)

# The entry starts the program where it is installed, which is known only when
# installing (cmake --install --prefix). Exec quotes the path when it holds anything
# but plain characters, as the desktop entry rules want it.
install(CODE "
  set(_program \"\${CMAKE_INSTALL_PREFIX}/sonduvex32\")
  set(SDX_DESKTOP_TRYEXEC \"\${_program}\")
  string(REPLACE \"\\\\\" \"\\\\\\\\\" SDX_DESKTOP_TRYEXEC \"\${SDX_DESKTOP_TRYEXEC}\")
  if(_program MATCHES \"^[A-Za-z0-9/._+-]+\$\")
    set(SDX_DESKTOP_EXEC \"\${_program}\")
  else()
    set(_quoted \"\${_program}\")
    string(REPLACE \"\\\\\" \"\\\\\\\\\" _quoted \"\${_quoted}\")
    string(REPLACE \"\\\"\" \"\\\\\\\"\" _quoted \"\${_quoted}\")
    string(REPLACE \"\\\$\" \"\\\\\\\$\" _quoted \"\${_quoted}\")
    string(REPLACE \"`\" \"\\\\`\" _quoted \"\${_quoted}\")
    string(REPLACE \"%\" \"%%\" _quoted \"\${_quoted}\")
    # The entry's own escapes: each backslash of the quoted argument written twice.
    string(REPLACE \"\\\\\" \"\\\\\\\\\" _quoted \"\${_quoted}\")
    set(SDX_DESKTOP_EXEC \"\\\"\${_quoted}\\\"\")
  endif()
  configure_file(\"${_sdx_desktop_in}\" \"${_sdx_desktop_out}\" @ONLY)
" COMPONENT desktop)
install(FILES ${_sdx_desktop_out} DESTINATION ${SDX_DATADIR}/applications COMPONENT desktop)
install(FILES ${_sdx_metainfo_out} DESTINATION ${SDX_DATADIR}/metainfo COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/sonduvex32.svg DESTINATION ${SDX_DATADIR}/icons/hicolor/scalable/apps
  COMPONENT desktop)
foreach(_size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${_size}x${_size}/apps/sonduvex32.png
    DESTINATION ${SDX_DATADIR}/icons/hicolor/${_size}x${_size}/apps COMPONENT desktop)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/tools/cli/sonduvex-cli.1 DESTINATION ${SDX_MANDIR}/man1 COMPONENT desktop)
