# The Debian package, made by CPack from the "debian" install layout:
#   /usr/lib/games/quorvex/  the program, SDL3 kept private to it (Debian 12 has none), patches/
#   /usr/games/quorvex       a link to the program, which finds its patches beside its real path
#   /usr/share/...          desktop entry, icons, AppStream metadata, manual page, copyright
# Its dependencies are computed by dpkg-shlibdeps.
set(private lib/games/quorvex)
quorvex_keep_sdl3_beside(${private})
install(DIRECTORY dist/patches/ DESTINATION ${private}/patches)

set(generated ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${generated}/icons)
file(CREATE_LINK ../lib/games/quorvex/quorvex ${generated}/quorvex SYMBOLIC)
install(FILES ${generated}/quorvex DESTINATION games)

# The icon at the sizes desktops look for, drawn by a tool of ours.
add_executable(make_icon ${make_icon_sources})
target_include_directories(make_icon PRIVATE src)
set(icons)
foreach(size IN LISTS icon_sizes)
  list(APPEND icons ${generated}/icons/${size}.png)
  install(FILES ${generated}/icons/${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME quorvex.png)
endforeach()
add_custom_command(OUTPUT ${icons} COMMAND make_icon ${generated}/icons ${icon_sizes} DEPENDS make_icon VERBATIM)

# Compressed as Debian wants them, with no name or time inside, so the same bytes every build.
set(linux ${PROJECT_SOURCE_DIR}/dist/linux)
add_custom_command(OUTPUT ${generated}/quorvex.6.gz ${generated}/changelog.gz
  COMMAND gzip -9n -c ${linux}/quorvex.6 > ${generated}/quorvex.6.gz
  COMMAND gzip -9n -c ${linux}/changelog > ${generated}/changelog.gz
  DEPENDS ${linux}/quorvex.6 ${linux}/changelog)
add_custom_target(debian_files ALL DEPENDS ${icons} ${generated}/quorvex.6.gz ${generated}/changelog.gz)
install(FILES ${generated}/quorvex.6.gz DESTINATION share/man/man6)
install(FILES ${generated}/changelog.gz ${linux}/copyright DESTINATION share/doc/quorvex)
install(FILES ${linux}/org.lanternfall.QuorvexII.desktop DESTINATION share/applications)
install(FILES ${linux}/org.lanternfall.QuorvexII.metainfo.xml DESTINATION share/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Quorvex II runtime maintainers <maintainers@lanternfall.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play your copy of Quorvex II in English")
# Below the summary line, which CPack puts first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A runtime that plays the Taiwanese DOS release of Quorvex II in English on a
modern desktop: it runs the game's own program with its picture, music and
voices. Its launcher installs the English patch onto your own copy of the
game, keeping your saves. The game is not included.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/${private})
# What SDL loads by name only when a window or the sound starts, so dpkg-shlibdeps cannot see it:
# a desktop has these already; without them the program still runs headless and installs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2, libpulse0, libx11-6, libxext6, libxcursor1, libxi6, libxrandr2, libxss1, libxkbcommon0, libwayland-client0, libwayland-cursor0, libwayland-egl1, libdecor-0-0, libgl1, libegl1, zenity")
set(CPACK_STRIP_FILES ON)
include(CPack)
