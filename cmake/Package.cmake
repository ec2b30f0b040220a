# The Debian package, made by cpack (scripts/package.sh): the programs, the desktop entry and
# icon, and the read-only data the programs look up in share/trovex (language packs, skins,
# the sample plug-in). Installed under /usr, the programs write to the user's folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trovex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Trovex")
set(CPACK_PACKAGE_CONTACT "Trovex maintainers <support@trovex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "saves the files a web page links to")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Trovex crawls a web page (and, if asked, the pages it links to), lists the files of the\n"
    "wanted types it finds, images by default, and downloads them in parallel, splitting large\n"
    "files over several connections. It comes as a desktop program, trovex, and as a\n"
    "command-line program, trovex-cli. Parse plug-ins teach it the links of particular sites.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.trovex.example/")
# The libraries the programs link are computed; libcurl (loaded on first use) and the SVG image
# plug-in (icons, skin arrows) are loaded at run time, so no linker tells.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85), libqt6svg6")
# URL capture loads the accessibility library at run time and is switched off without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils, libatspi2.0-0")
include(CPack)
