# Install rules and the .deb package. Layout under the prefix:
#   bin/soundboard                         the program, one file: its window library and its
#                                          audio library are embedded and loaded from memory
#   share/applications/<id>.desktop        menu entry
#   share/metainfo/<id>.metainfo.xml       AppStream metainfo
#   share/icons/hicolor/NxN/apps/soundboard.png   icons: up to 64 x 64 made from the tray icon
#                                          picture, 128 and 256 drawn at their size from its
#                                          design (packaging/icons, resources/tools/pictures)
#   share/man/man1/soundboard.1.gz         man page
#   share/doc/soundboard/                  copyright, changelog
include(GNUInstallDirs)

set(SB_DESKTOP_ID org.soundboard.Soundboard)
# Sizes made from the 64 x 64 tray icon picture at build time, and sizes drawn at their own
# size (an upscale of the tray icon would be blurred).
set(SB_ICON_SIZES 16 22 24 32 48 64)
set(SB_DRAWN_ICON_SIZES 128 256)
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(out ${CMAKE_BINARY_DIR}/packaging)

# The program finds its icons relative to its own folder.
file(RELATIVE_PATH sb_icons_from_bin /p/${CMAKE_INSTALL_BINDIR}
     /p/${CMAKE_INSTALL_DATADIR}/icons/hicolor)
target_compile_definitions(sb_launcher PRIVATE "SB_VERSION=\"${PROJECT_VERSION}\"")
target_compile_definitions(sb_app PRIVATE "SB_ICONS_FROM_BINDIR=\"${sb_icons_from_bin}\"")

# Icons from the tray icon picture, made at build time.
add_executable(sb_make_icons ${pkg}/make_icons.cpp)
target_link_libraries(sb_make_icons PRIVATE Qt6::Gui)
set(icon_files "")
foreach(size ${SB_ICON_SIZES})
    list(APPEND icon_files ${out}/icons/${size}x${size}/apps/soundboard.png)
endforeach()
set(tray_icon ${CMAKE_SOURCE_DIR}/resources/media/tray_icon.ico)
add_custom_command(OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:sb_make_icons> ${tray_icon} ${out}/icons ${SB_ICON_SIZES}
    DEPENDS sb_make_icons ${tray_icon}
    COMMENT "Making the hicolor icons from the tray icon picture")

# Files with the version in them; man page and changelog compressed as Debian has them.
set(SB_DEB_RELEASE 1)
set(VERSION ${PROJECT_VERSION})
set(DEB_VERSION ${PROJECT_VERSION}-${SB_DEB_RELEASE})
configure_file(${pkg}/${SB_DESKTOP_ID}.metainfo.xml ${out}/${SB_DESKTOP_ID}.metainfo.xml @ONLY)
configure_file(${pkg}/soundboard.1 ${out}/soundboard.1 @ONLY)
configure_file(${pkg}/changelog ${out}/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${out}/soundboard.1.gz ${out}/changelog.gz
    COMMAND ${GZIP} -9nf -k ${out}/soundboard.1 ${out}/changelog
    DEPENDS ${out}/soundboard.1 ${out}/changelog)
add_custom_target(sb_packaging_files ALL
    DEPENDS ${icon_files} ${out}/soundboard.1.gz ${out}/changelog.gz)

install(TARGETS soundboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pkg}/${SB_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${out}/${SB_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${SB_ICON_SIZES})
    install(FILES ${out}/icons/${size}x${size}/apps/soundboard.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(size ${SB_DRAWN_ICON_SIZES})
    install(FILES ${pkg}/icons/${size}x${size}/apps/soundboard.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${out}/soundboard.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/soundboard)
install(FILES ${out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/soundboard
        RENAME changelog.Debian.gz)

# cpack -G DEB.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME soundboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Soundboard developers <soundboard@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sound effects for live-stream hosts, with global hotkeys")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SB_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "One window with ${SB_CLIP_COUNT_WORDS} buttons on three pages, each playing a short sound
effect: laughter, applause, sirens, jingles and television cues. F1 to F12
play twelve of them as global hotkeys, also while another program has the
focus or the window is hidden. A volume slider, a stop button, a choice of
output device and a tray icon that hides and shows the window.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from dpkg-shlibdeps on the program and the window library and audio library embedded
# in it, in one run (cmake/deb_depends.cmake): CPack's own run would see the program alone.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_SB_DEPENDS_FROM ${CMAKE_BINARY_DIR}/soundboard ${SB_WINDOW_LIBRARY_FILE}
    ${SB_AUDIO_LIBRARY_FILE})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/deb_depends.cmake)
# What the program needs but does not link, so dpkg-shlibdeps cannot see it: the CJK fonts the
# captions and texts are drawn in (without them every caption is an empty box), and Qt's Wayland
# platform plugin, which Qt loads by itself (without it a Wayland session gets the window through
# XWayland only).
set(CPACK_SB_UNLINKED_DEPENDS
    "fonts-wqy-microhei, fonts-arphic-uming, fonts-arphic-ukai, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
