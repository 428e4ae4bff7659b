# Installing as a desktop program (cmake --install), and the Debian package
# (cpack). The desktop entry, the icons and the metainfo share one desktop id;
# the application identifier, from which the configuration folder is named,
# stays as it is.
include(GNUInstallDirs)

set(LUMOTH_DESKTOP_ID app.lumoth.Lumoth)

set(LUMOTH_HOMEPAGE https://relay.lumoth.app/)
set(LUMOTH_RELEASE_DATE 2026-12-12)
set(PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_BINARY ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS lumoth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(CODE "
  set(LUMOTH_DESKTOP_TEMPLATE \"${PACKAGING_SOURCE}/${LUMOTH_DESKTOP_ID}.desktop.in\")
  set(LUMOTH_DESKTOP_OUT \"${PACKAGING_BINARY}/${LUMOTH_DESKTOP_ID}.desktop\")
  set(LUMOTH_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(LUMOTH_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${PACKAGING_SOURCE}/install_desktop_entry.cmake)

configure_file(${PACKAGING_SOURCE}/${LUMOTH_DESKTOP_ID}.metainfo.xml.in
  ${PACKAGING_BINARY}/${LUMOTH_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${PACKAGING_BINARY}/${LUMOTH_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The hicolor icons, scaled from the one application icon at build time.
find_program(MAGICK_CONVERT convert REQUIRED)
set(ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(ICON_FILES)
foreach(size IN LISTS ICON_SIZES)
  set(icon ${PACKAGING_BINARY}/icons/${size}x${size}/${LUMOTH_DESKTOP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_BINARY}/icons/${size}x${size}
    COMMAND ${MAGICK_CONVERT} ${CMAKE_SOURCE_DIR}/icons/icon.png -resize ${size}x${size} -strip
            -define png:exclude-chunks=date,time PNG32:${icon}
    DEPENDS ${CMAKE_SOURCE_DIR}/icons/icon.png
    VERBATIM)
  list(APPEND ICON_FILES ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(lumoth_icons ALL DEPENDS ${ICON_FILES})

# The Debian package: runtime dependencies come from the libraries the
# program links, as dpkg-shlibdeps names their packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumoth)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No authors and no description of its own; but cpack refuses a package
# without a one-line summary and a maintainer (and dpkg-deb one with an empty
# Description), so the summary is the metainfo's and the maintainer the product.
set(CPACK_PACKAGE_VENDOR "")
set(CPACK_PACKAGE_DESCRIPTION "")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A desktop companion for two people")
set(CPACK_PACKAGE_CONTACT "Lumoth")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LUMOTH_HOMEPAGE})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
