# Fetches the proxy core for the Windows package, on the build machine:
#   cmake -DOUT=<folder> -P packaging/windows/fetch-xray.cmake
# Every archive is checked against the SHA-256 pinned below before a byte of
# it is used; a mismatch stops the build. The result:
#   <OUT>/xray/xray.exe, wintun.dll, geoip.dat, geosite.dat
#   <OUT>/licenses/Xray-LICENSE.txt, Wintun-LICENSE.txt
# ARCHIVES=<folder> takes the archives from a folder instead of the network
# (an offline build machine, or the checks of this script), still verified.
#
# To move to a newer release: download the archive, compare its SHA-256 with
# the digest the project publishes beside it (Xray: the release's .dgst
# file, Wintun: www.wintun.net), and change version and digest here together.
cmake_minimum_required(VERSION 3.25)

# The pins; -D on the command line overrides them (the script's own checks).
macro(pin name value)
    if(NOT DEFINED ${name})
        set(${name} "${value}")
    endif()
endmacro()
pin(XRAY_VERSION "26.10.31")
pin(XRAY_URL "https://github.com/XTLS/Xray-core/releases/download/v${XRAY_VERSION}/Xray-windows-64.zip")
pin(XRAY_SHA256 "2e04a9995a6f2ad1b28c0bb25c708ecb2695e43a1c9c7889c4b6ac2b48cf7a6a")
pin(WINTUN_VERSION "0.14.1")
pin(WINTUN_URL "https://www.wintun.net/builds/wintun-${WINTUN_VERSION}.zip")
pin(WINTUN_SHA256 "07c256185d6ee3652e09fa55c0b673e2624b565e02c4b9091c79ca7d2f24ef51")

if(NOT OUT)
    message(FATAL_ERROR "usage: cmake -DOUT=<folder> [-DARCHIVES=<folder>] -P fetch-xray.cmake")
endif()
get_filename_component(OUT "${OUT}" ABSOLUTE)
set(work "${OUT}/.download")
file(REMOVE_RECURSE "${work}" "${OUT}/xray" "${OUT}/licenses")
file(MAKE_DIRECTORY "${work}" "${OUT}/xray" "${OUT}/licenses")

# Downloads (or takes from ARCHIVES) one archive and checks its digest.
function(fetch url sha256 name)
    set(archive "${work}/${name}")
    if(ARCHIVES)
        file(COPY_FILE "${ARCHIVES}/${name}" "${archive}")
    else()
        file(DOWNLOAD "${url}" "${archive}" STATUS status TLS_VERIFY ON SHOW_PROGRESS)
        list(GET status 0 code)
        if(NOT code EQUAL 0)
            list(GET status 1 text)
            message(FATAL_ERROR "download of ${url} failed: ${text}")
        endif()
    endif()
    file(SHA256 "${archive}" actual)
    if(NOT actual STREQUAL sha256)
        file(REMOVE "${archive}")
        message(FATAL_ERROR "${name}: SHA-256 ${actual} is not the pinned ${sha256}; nothing was used")
    endif()
    file(MAKE_DIRECTORY "${work}/${name}.d")
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${work}/${name}.d")
endfunction()

# Copies one file out of an extracted archive, which must hold it.
function(take from to)
    if(NOT EXISTS "${from}")
        message(FATAL_ERROR "the archive has no ${from}")
    endif()
    file(COPY_FILE "${from}" "${to}")
endfunction()

fetch("${XRAY_URL}" "${XRAY_SHA256}" "Xray-windows-64.zip")
set(x "${work}/Xray-windows-64.zip.d")
take("${x}/xray.exe" "${OUT}/xray/xray.exe")
take("${x}/geoip.dat" "${OUT}/xray/geoip.dat")
take("${x}/geosite.dat" "${OUT}/xray/geosite.dat")
take("${x}/LICENSE" "${OUT}/licenses/Xray-LICENSE.txt")

fetch("${WINTUN_URL}" "${WINTUN_SHA256}" "wintun-${WINTUN_VERSION}.zip")
set(w "${work}/wintun-${WINTUN_VERSION}.zip.d/wintun")
take("${w}/bin/amd64/wintun.dll" "${OUT}/xray/wintun.dll")
take("${w}/LICENSE.txt" "${OUT}/licenses/Wintun-LICENSE.txt")

file(REMOVE_RECURSE "${work}")
file(WRITE "${OUT}/VERSIONS.txt" "Xray ${XRAY_VERSION} (SHA-256 ${XRAY_SHA256})\nWintun ${WINTUN_VERSION} (SHA-256 ${WINTUN_SHA256})\n")
message(STATUS "proxy core for Windows in ${OUT}: Xray ${XRAY_VERSION}, Wintun ${WINTUN_VERSION}")
