# What `cmake --install` lays out: the same flat folder on Windows and Linux
# (packaging/windows/layout.txt lists it), which the Windows installer packs.
#   zorvik_vpn(.exe)     the program
#   app.dll / libapp.so  the application library (all client code and QML)
#   Qt's runtime         Windows only: windeployqt, with the QML modules used
#   xray/                the proxy core, from packaging/windows/fetch-xray.cmake
#   licenses/            every third-party part's licence
include_guard(GLOBAL)

set(ZORVIK_XRAY_BUNDLE_DIR "" CACHE PATH
    "Folder filled by packaging/windows/fetch-xray.cmake (xray/ and licenses/); required for a Windows install")

install(TARGETS zorvik_vpn app
        RUNTIME DESTINATION . COMPONENT client
        LIBRARY DESTINATION . COMPONENT client)
if(NOT WIN32)
    # The library beside the program, found from there.
    set_target_properties(zorvik_vpn PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

# Licences: the libraries' (packaging/licenses, written by
# scripts/make-licenses) and the assets'.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/licenses/ DESTINATION licenses COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/assets/fonts/Vazirmatn-OFL.txt DESTINATION licenses COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/assets/fonts/MaterialIcons-LICENSE.txt DESTINATION licenses COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/assets/flags/LICENSE.md DESTINATION licenses
        RENAME circle-flags-LICENSE.md COMPONENT client)

# The proxy core and its licences. ZORVIK_XRAY_BUNDLE_DIR in the environment
# of `cmake --install` takes the place of the cache value (the layout checks
# install a placeholder core that way).
if(WIN32)
    set(_zv_bundle_needed TRUE)
else()
    set(_zv_bundle_needed FALSE)
endif()
install(CODE "
    set(bundle \"\$ENV{ZORVIK_XRAY_BUNDLE_DIR}\")
    if(NOT bundle)
        set(bundle \"${ZORVIK_XRAY_BUNDLE_DIR}\")
    endif()
    if(bundle)
        foreach(part xray licenses)
            if(NOT IS_DIRECTORY \"\${bundle}/\${part}\")
                message(FATAL_ERROR \"\${bundle} has no \${part}/: run packaging/windows/fetch-xray.cmake\")
            endif()
            file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${part}\" TYPE DIRECTORY FILES \"\${bundle}/\${part}/\")
        endforeach()
    elseif(${_zv_bundle_needed})
        message(FATAL_ERROR \"ZORVIK_XRAY_BUNDLE_DIR is not set: run packaging/windows/fetch-xray.cmake first (see README, Windows)\")
    endif()
" COMPONENT client)

if(WIN32)
    # The libraries found as packages, when they are DLLs.
    foreach(dependency QCoro6::Core QCoro6::Network QCoro6::Qml Qt6Keychain::Qt6Keychain)
        if(TARGET ${dependency})
            get_target_property(kind ${dependency} TYPE)
            if(kind STREQUAL "SHARED_LIBRARY")
                install(IMPORTED_RUNTIME_ARTIFACTS ${dependency} RUNTIME DESTINATION . COMPONENT client)
            endif()
        endif()
    endforeach()
    # The compiler's runtime (MSVC); MinGW's comes with windeployqt.
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_COMPONENT client)
    include(InstallRequiredSystemLibraries)

    # Qt's libraries and plugins (platform, styles, image formats with SVG
    # and WebP, TLS) and the QML modules the screens import, found by
    # reading the QML sources.
    get_target_property(_qmake Qt6::qmake IMPORTED_LOCATION)
    get_filename_component(_qtbin "${_qmake}" DIRECTORY)
    find_program(ZORVIK_WINDEPLOYQT windeployqt HINTS "${_qtbin}" REQUIRED)
    install(CODE "
        execute_process(COMMAND \"${ZORVIK_WINDEPLOYQT}\"
                $<IF:$<CONFIG:Debug>,--debug,--release>
                --qmldir \"${PROJECT_SOURCE_DIR}/ui\"
                --no-translations --no-system-d3d-compiler
                --dir \"\${CMAKE_INSTALL_PREFIX}\"
                \"\${CMAKE_INSTALL_PREFIX}/zorvik_vpn.exe\" \"\${CMAKE_INSTALL_PREFIX}/app.dll\"
            COMMAND_ERROR_IS_FATAL ANY)
        foreach(plugin imageformats/qsvg imageformats/qwebp tls/qschannelbackend platforms/qwindows)
            file(GLOB found \"\${CMAKE_INSTALL_PREFIX}/plugins/\${plugin}*.dll\" \"\${CMAKE_INSTALL_PREFIX}/\${plugin}*.dll\")
            if(NOT found)
                message(FATAL_ERROR \"windeployqt did not deploy \${plugin}: is the Qt module installed?\")
            endif()
        endforeach()
    " COMPONENT client)
endif()
