#!/usr/bin/env bash
# The Qt-side Windows code (title-bar theme on colour change, cloaking before
# the first frame, console attach, COM, session end, the Windows branches of
# the proxy, core path and settings code) compiled for Windows with mingw-w64.
# Qt for Windows cannot be had here, so this compiles against the Linux
# build's Qt headers (the same Qt version; Q_OS_WIN comes from the compiler):
# a check of the Windows branches' code, not a Windows build. Nothing is
# linked.
#   qt-glue-syntax.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=${1:?usage: qt-glue-syntax.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: qt-glue-syntax.sh SOURCE_DIR BUILD_DIR}
qt=$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' | head -1)")
# Only the header-only libraries' own folders: the host's /usr/include would
# bring glibc's headers into a Windows compile.
inc=$(mktemp -d)
ln -s /usr/include/nlohmann "$inc/nlohmann"
ln -s /usr/include/qcoro6/qcoro "$inc/qcoro"
ln -s /usr/include/qcoro6/QCoro "$inc/QCoro"
ln -s /usr/include/qt6keychain "$inc/qt6keychain"
# The libraries' headers as system headers: warnings are only the project's,
# and they are errors.
flags=(-std=c++20 -fcoroutines -fsyntax-only -Wall -Wextra -Werror -Wno-attributes -DUNICODE -D_UNICODE
       -DNOMINMAX -DQT_NO_URL_CAST_FROM_STRING -isystem "$inc" -isystem "$qt")
for m in QtCore QtGui QtQuick QtQml QtQmlModels QtNetwork QtQuickControls2 QtConcurrent; do
  flags+=(-isystem "$qt/$m")
done
# The tray uses Qt's platform layer: QtGui's private headers (and QtCore's,
# which they include), kept under the version's folder.
version=$(ls "$qt/QtCore" | grep -E '^[0-9]+\.[0-9]+\.[0-9]+$' | head -1)
for m in QtCore QtGui; do
  flags+=(-isystem "$qt/$m/$version" -isystem "$qt/$m/$version/$m")
done
# Their platform definitions (qplatformdefs.h): Qt's own for mingw.
mingw_defs=$(find /usr/lib -maxdepth 5 -type d -path '*qt6/mkspecs/win32-g++' | head -1)
[ -n "$mingw_defs" ] && flags+=(-isystem "$mingw_defs")
flags+=(-I"$src/platform/include" -I"$src/host" -I"$src/main" -I"$src/core" -I"$build/core/generated"
        -I"$src/ui/controls" -I"$src/ui/models")
# One compiler a file, side by side; each file's result in its own log.
logs=$(mktemp -d)
trap 'rm -rf "$inc" "$logs"' EXIT
files=(host/host_window.cpp host/main.cpp main/app_entry.cpp main/zorvik_app.cpp main/tray_icon.cpp
       main/single_instance.cpp core/win_proxy/win_proxy.cpp core/vpn/server_latency.cpp
       core/vpn/tunnel_core.cpp core/app_state/settings_store.cpp)
for f in "${files[@]}"; do
  ( if x86_64-w64-mingw32-g++-posix "${flags[@]}" "$src/$f" > "$logs/${f//\//_}.log" 2>&1; then
      echo ok > "$logs/${f//\//_}.status"; else echo FAIL > "$logs/${f//\//_}.status"; fi ) &
done
wait
failed=0
for f in "${files[@]}"; do
  status=$(cat "$logs/${f//\//_}.status")
  echo "$status  $f"
  if [ "$status" != ok ]; then
    cat "$logs/${f//\//_}.log"
    failed=$((failed + 1))
  fi
done
[ "$failed" -eq 0 ] || { echo "$failed file(s) do not compile for Windows"; exit 1; }
