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
if(SDX_SYSTEM_INSTALL)
  # A system-wide installation puts the programs on the PATH (bin links), and the
  # package is built in a staging folder, so the entry names the program alone.
  set(_sdx_desktop_by_name 1) # a number: install scripts run with old policies
else()
  set(_sdx_desktop_by_name 0)
endif()
install(CODE "
  if(${_sdx_desktop_by_name})
    set(SDX_DESKTOP_TRYEXEC sonduvex32)
    set(SDX_DESKTOP_EXEC sonduvex32)
  else()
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
install(FILES ${PROJECT_SOURCE_DIR}/tools/cli/sonduvex-cli.1 ${PROJECT_SOURCE_DIR}/data/desktop/sonduvex32.1
  DESTINATION ${SDX_MANDIR}/man1 COMPONENT desktop)
# Shell completion of sonduvex-cli where bash-completion and Debian's zsh look for it.
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/sonduvex-cli.bash DESTINATION ${SDX_DATADIR}/bash-completion/completions
  RENAME sonduvex-cli COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/_sonduvex-cli DESTINATION ${SDX_DATADIR}/zsh/vendor-completions
  COMPONENT desktop)
# .rmi files (MIDI in a RIFF wrapper) have no type in the shared MIME database.
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/sonduvex32-mime.xml DESTINATION ${SDX_DATADIR}/mime/packages
  RENAME sonduvex32.xml COMPONENT desktop)

if(SDX_SYSTEM_INSTALL)
  # Debian's rules: manual pages and the changelog compressed, the copyright beside it.
  install(CODE "
    foreach(_page sonduvex-cli.1 sonduvex32.1)
      execute_process(COMMAND gzip -9nf \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SDX_MANDIR}/man1/\${_page}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  " COMPONENT desktop)
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION share/doc/sonduvex32 COMPONENT desktop)
  install(CODE "
    set(_doc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/doc/sonduvex32\")
    file(MAKE_DIRECTORY \"\${_doc}\")
    execute_process(COMMAND gzip -9nc \"${PROJECT_SOURCE_DIR}/data/debian/changelog\"
      OUTPUT_FILE \"\${_doc}/changelog.gz\" COMMAND_ERROR_IS_FATAL ANY)
  " COMPONENT desktop)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    foreach(_name sonduvex32 sonduvex-cli)
      file(CREATE_LINK ../${SDX_PROGRAMDIR}/\${_name} \"\${_bin}/\${_name}\" SYMBOLIC)
    endforeach()
  " COMPONENT program)
endif()
