# What `cmake --install` puts under the prefix, and the Debian package built from it.
#
#   lib/fretquill/                the program folder, laid out as in the build: the program finds
#                                 Resources/ and detection.ini beside itself through /proc/self/exe
#   bin/fretquill, bin/fretquill-detect
#                                 relative symlinks into it, so both run from PATH
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1, share/doc/fretquill
#                                 the menu entry, icons, AppStream data, the manual pages of the
#                                 program and the tool, and the licence terms
include(GNUInstallDirs)

set(FRETQUILL_INSTALL_DIR lib/fretquill CACHE STRING "The program folder, relative to the install prefix")
set(FRETQUILL_HOMEPAGE "https://fretquill.org" CACHE STRING "Home page named in the AppStream data (its screenshots/ folder holds the screenshot)")
if(FRETQUILL_WEBSITE_URL)
  set(FRETQUILL_HOMEPAGE ${FRETQUILL_WEBSITE_URL})
endif()
# The day this version was released; fixed so that builds of one version are alike.
set(FRETQUILL_RELEASE_DATE 2026-12-15)
set(FRETQUILL_FULL_PROGRAM_DIR ${CMAKE_INSTALL_PREFIX}/${FRETQUILL_INSTALL_DIR})
if(TARGET e2e_tests)
  # The install test checks that the manual pages name it.
  target_compile_definitions(e2e_tests PRIVATE FRETQUILL_INSTALLED_PROGRAM_DIR="${FRETQUILL_FULL_PROGRAM_DIR}")
endif()

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${packaging_dir}/fretquill.desktop.in ${packaging_out}/${FRETQUILL_APP_ID}.desktop @ONLY)
configure_file(${packaging_dir}/fretquill.metainfo.xml.in ${packaging_out}/${FRETQUILL_APP_ID}.metainfo.xml @ONLY)
# The manual pages name the program folder under the prefix configured here, which is where the
# package (and `cmake --install` without --prefix) puts it.
set(manual_pages fretquill.1 fretquill-detect.1)
foreach(page ${manual_pages})
  configure_file(${packaging_dir}/${page}.in ${packaging_out}/${page} @ONLY)
endforeach()

# Debian's place for the licence terms of everything the package ships: ours, then the notices
# for the libraries, fonts and SoundFont. The GNU licences' full texts, which end the notices
# (the About page shows them), are named by their place in every Debian system instead.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE.txt
             ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt ${packaging_dir}/changelog)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE.txt license_text)
file(READ ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt notices_text)
string(REPEAT "-" 78 rule)
string(FIND "${notices_text}" "${rule}\nGNU LESSER GENERAL PUBLIC LICENSE, VERSION 2.1" gnu_texts)
if(gnu_texts EQUAL -1)
  message(FATAL_ERROR "THIRD-PARTY-NOTICES.txt no longer ends with the GNU licences' texts: see cmake/Install.cmake")
endif()
string(SUBSTRING "${notices_text}" 0 ${gnu_texts} notices_text)
string(APPEND notices_text "${rule}\nThe full texts of the GNU licences named above are, on Debian systems, in\n"
       "/usr/share/common-licenses/LGPL-2.1 (GNU Lesser General Public License,\n"
       "version 2.1) and /usr/share/common-licenses/GPL-2 (GNU General Public\n"
       "License, version 2).\n")
# Written as it is (no @ substitution: the notices hold e-mail addresses), and only when changed.
file(WRITE ${packaging_out}/copyright.new "Fretquill\n\n${license_text}\n\n${notices_text}")
file(COPY_FILE ${packaging_out}/copyright.new ${packaging_out}/copyright ONLY_IF_DIFFERENT)

# The package's changelog (Debian's format): its newest entry must be this version's.
file(STRINGS ${packaging_dir}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^fretquill \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog has no entry for ${PROJECT_VERSION} at its top")
endif()

# The icons live in the program folder too, so the window finds its icon in a build or in a copy
# outside the system's icon theme paths; the install copies the same tree into share/icons.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing: run scripts/install-deps (librsvg2-bin)")
endif()
set(icon_root ${FRETQUILL_PROGRAM_DIR}/Resources/icons/hicolor)
set(icon_svg ${icon_root}/scalable/apps/${FRETQUILL_APP_ID}.svg)
set(icon_outputs ${icon_svg})
set(icon_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${packaging_dir}/icon.svg ${icon_svg})
foreach(size 16 24 32 48 64 128 256 512)
  set(png ${icon_root}/${size}x${size}/apps/${FRETQUILL_APP_ID}.png)
  list(APPEND icon_outputs ${png})
  list(APPEND icon_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_root}/${size}x${size}/apps
       COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${packaging_dir}/icon.svg)
endforeach()
add_custom_command(OUTPUT ${icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_root}/scalable/apps
  ${icon_commands}
  DEPENDS ${packaging_dir}/icon.svg
  COMMENT "Drawing the application icon at every size")
# Debian keeps manual pages compressed; -n leaves the time out, so the file is the same each build.
set(compressed_pages)
foreach(page ${manual_pages})
  add_custom_command(OUTPUT ${packaging_out}/${page}.gz
    COMMAND gzip -9n -c ${packaging_out}/${page} > ${packaging_out}/${page}.gz
    DEPENDS ${packaging_out}/${page})
  list(APPEND compressed_pages ${packaging_out}/${page}.gz)
endforeach()
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
  COMMAND gzip -9n -c ${packaging_dir}/changelog > ${packaging_out}/changelog.gz
  DEPENDS ${packaging_dir}/changelog)
add_custom_target(fretquill_desktop_files ALL DEPENDS ${icon_outputs} ${compressed_pages} ${packaging_out}/changelog.gz)
add_dependencies(Fretquill fretquill_desktop_files)

# Made here as dangling links and installed as links (install keeps a symlink a symlink).
file(MAKE_DIRECTORY ${packaging_out}/bin)
foreach(program Fretquill fretquill-detect)
  string(TOLOWER ${program} link_name)
  file(RELATIVE_PATH target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${FRETQUILL_INSTALL_DIR}/${program})
  file(CREATE_LINK ${target} ${packaging_out}/bin/${link_name} SYMBOLIC)
  list(APPEND program_links ${packaging_out}/bin/${link_name})
endforeach()

install(TARGETS Fretquill fretquill-detect RUNTIME DESTINATION ${FRETQUILL_INSTALL_DIR})
# A stripped install (the package's) also drops the compilers' version notes, as Debian's own
# packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program Fretquill fretquill-detect)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${FRETQUILL_INSTALL_DIR}/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
# Installed under /usr (the package), the fonts are relative links to the font packages' files,
# which the package depends on, rather than copies of them, and the program folder's icons are a
# link to the same icons in share/icons; under any other prefix, the copies.
set(fonts_dir ${FRETQUILL_INSTALL_DIR}/Resources/ui/fonts)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(DIRECTORY ${FRETQUILL_PROGRAM_DIR}/Resources DESTINATION ${FRETQUILL_INSTALL_DIR}
          PATTERN fonts EXCLUDE PATTERN icons EXCLUDE)
  file(MAKE_DIRECTORY ${packaging_out}/icons)
  file(RELATIVE_PATH target /usr/${FRETQUILL_INSTALL_DIR}/Resources/icons /usr/${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  file(CREATE_LINK ${target} ${packaging_out}/icons/hicolor SYMBOLIC)
  install(FILES ${packaging_out}/icons/hicolor DESTINATION ${FRETQUILL_INSTALL_DIR}/Resources/icons)
  file(MAKE_DIRECTORY ${packaging_out}/fonts)
  set(font_links)
  foreach(entry ${FRETQUILL_FONTS})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 font_source)
    list(GET pair 1 font_name)
    file(RELATIVE_PATH target /usr/${fonts_dir} ${font_source})
    file(CREATE_LINK ${target} ${packaging_out}/fonts/${font_name} SYMBOLIC)
    list(APPEND font_links ${packaging_out}/fonts/${font_name})
  endforeach()
  install(FILES ${font_links} DESTINATION ${fonts_dir})
  list(JOIN FRETQUILL_FONT_PACKAGES ", " font_packages)
  set(font_depends ", ${font_packages}")
else()
  install(DIRECTORY ${FRETQUILL_PROGRAM_DIR}/Resources DESTINATION ${FRETQUILL_INSTALL_DIR})
  set(font_depends "")
endif()
install(FILES ${FRETQUILL_PROGRAM_DIR}/detection.ini ${PROJECT_SOURCE_DIR}/LICENSE.txt
              ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
        DESTINATION ${FRETQUILL_INSTALL_DIR})
install(FILES ${program_links} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_out}/${FRETQUILL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_out}/${FRETQUILL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${icon_root} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretquill)

# The Debian package (scripts/package): dependencies of the linked libraries from dpkg-shlibdeps,
# plus what the program opens at run time without linking it: a General MIDI SoundFont for the
# reference notes, and the font packages whose faces the program folder links to.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fretquill)
set(CPACK_PACKAGE_VENDOR "The Fretquill developers")
set(CPACK_PACKAGE_CONTACT "The Fretquill developers <developers@fretquill.org>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guitar note trainer that listens to your playing")
set(CPACK_PACKAGE_DESCRIPTION "Fretquill shows a note, listens to the guitar through the audio input and
tells at once whether it was played, so that the player learns where every
note lies on the fretboard. Fretboard and ear drills on notes chosen from
scales, chords or by hand on a drawn fretboard.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# PortAudio is opened at run time (a private copy per audio engine) rather than linked, so
# dpkg-shlibdeps cannot see it; the SoundFont is a data file the program opens.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libportaudio2, timgm6mb-soundfont | sf2-soundfont-gm${font_depends}")
# PortAudio's ALSA host reaches a PipeWire or PulseAudio server only through these ALSA plug-ins;
# without either, a desktop whose sound goes through such a server offers no usable device.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-alsa | libasound2-plugins")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${FRETQUILL_HOMEPAGE})
include(CPack)
