# The Debian package, made by cpack (scripts/package.sh): the programs, the desktop entry, icon
# and metainfo, the read-only data the programs look up in share/trovex (language packs, skins),
# manual pages, shell completion, the sample plug-in's source as an example, and the browser
# extension with its host manifests. Installed under /usr (the host manifests of Chromium and
# Chrome under /etc, as configuration files), the programs write to the user's folders.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trovex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Trovex")
set(CPACK_PACKAGE_CONTACT "Trovex maintainers <support@trovex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "saves the files a web page links to")
# Debian shows each line as it stands: under 80 columns with the leading space.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Trovex crawls a web page (and, if asked, the pages it links to), lists\n"
    "the files of the wanted types it finds, images by default, and downloads\n"
    "them in parallel, splitting large files over several connections.\n"
    "It comes as a desktop program, trovex, and as a command-line program,\n"
    "trovex-cli. Parse plug-ins teach it the links of particular sites.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.trovex.example/")
# The libraries the programs link are computed; libcurl and libcrypto (loaded on first use) and
# the SVG image plug-in (icons, skin arrows) are loaded at run time, so no linker tells. The X11
# platform plug-in the window cannot start without (libqxcb) is loaded at run time too, but
# Debian's Qt 6 ships it in libqt6gui6, a computed dependency (qt6-qpa-plugins, which libqt6gui6
# only recommends, holds VNC and touch input).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85), libssl3, libqt6svg6")
# URL capture loads the accessibility library at run time and is switched off without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils, libatspi2.0-0, qt6-translations-l10n")
# Files under /etc are the administrator's: an upgrade keeps a changed one.
if(TROVEX_GUI)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/browser/conffiles)
endif()
include(CPack)
