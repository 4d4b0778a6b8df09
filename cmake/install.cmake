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

# `cmake --build <dir> --target installer`: installs into <dir>/stage, lists
# it for the uninstaller and compiles packaging/windows/zorvik_vpn.nsi into
# <dir>/zorvik_vpn-<version>-setup.exe. Needs NSIS (makensis).
if(WIN32)
    find_program(ZORVIK_MAKENSIS makensis PATHS "C:/Program Files (x86)/NSIS" "C:/Program Files/NSIS")
    if(ZORVIK_MAKENSIS)
        set(_zv_stage "${PROJECT_BINARY_DIR}/stage")
        set(_zv_files "${PROJECT_BINARY_DIR}/installer-files.nsh")
        set(_zv_setup "${PROJECT_BINARY_DIR}/zorvik_vpn-${PROJECT_VERSION}-setup.exe")
        # makensis reads Windows paths ("${STAGE}\*").
        file(TO_NATIVE_PATH "${_zv_stage}" _zv_stage_native)
        file(TO_NATIVE_PATH "${_zv_files}" _zv_files_native)
        file(TO_NATIVE_PATH "${_zv_setup}" _zv_setup_native)
        file(TO_NATIVE_PATH "${PROJECT_SOURCE_DIR}/assets/images/app.ico" _zv_icon_native)
        add_custom_target(installer
            COMMAND ${CMAKE_COMMAND} -E rm -rf "${_zv_stage}"
            COMMAND ${CMAKE_COMMAND} --install "${PROJECT_BINARY_DIR}" --prefix "${_zv_stage}" --config $<CONFIG>
            COMMAND ${CMAKE_COMMAND} -DSTAGE=${_zv_stage} -DOUT=${_zv_files}
                    -P "${PROJECT_SOURCE_DIR}/packaging/windows/nsis-file-list.cmake"
            COMMAND "${ZORVIK_MAKENSIS}" -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${_zv_stage_native}
                    -DFILELIST=${_zv_files_native} -DOUTFILE=${_zv_setup_native}
                    -DICON=${_zv_icon_native}
                    "${PROJECT_SOURCE_DIR}/packaging/windows/zorvik_vpn.nsi"
            DEPENDS zorvik_vpn app
            COMMENT "Packing ${_zv_setup}"
            VERBATIM)
    else()
        add_custom_target(installer
            COMMAND ${CMAKE_COMMAND} -E echo "NSIS (makensis) was not found: install it (nsis.sourceforge.io) and configure again"
            COMMAND ${CMAKE_COMMAND} -E false)
    endif()
endif()
