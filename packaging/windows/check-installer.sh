#!/usr/bin/env bash
# Compiles the installer script with makensis against a staged folder of
# placeholder files laid out as layout.txt says (the client itself cannot be
# built here), then installs, upgrades and uninstalls it silently under Wine:
#   check-installer.sh WORK_DIR
# Checks the per-machine folder, the Start menu shortcut, the uninstall
# entry, that the client's recovery runs before files are replaced or
# removed, and that the uninstaller removes exactly what it installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${1:?usage: check-installer.sh WORK_DIR}
rm -rf "$work"; mkdir -p "$work"
wine_run="$root/tests/windows/wine-run.sh"
export WINEDEBUG=-all
export WINEPREFIX=${ZORVIK_WINEPREFIX:-${TMPDIR:-/tmp}/zorvik-wine-$(id -u)}
failures=0
check() { if eval "$2"; then echo "ok    $1"; else echo "FAIL  $1"; failures=$((failures + 1)); fi; }

# The staged folder: one placeholder a line of layout.txt ("*" -> "x").
stage="$work/stage"
while read -r path _; do
  case "$path" in ''|'#'*|uninstall.exe) continue ;; esac
  file="$stage/${path//\*/x}"
  mkdir -p "$(dirname "$file")"
  echo "placeholder $path" > "$file"
done < "$here/layout.txt"
x86_64-w64-mingw32-g++-posix -O1 -municode -static -o "$stage/zorvik_vpn.exe" "$here/tests/stub_client.cpp"

cmake -DSTAGE="$stage" -DOUT="$work/files.nsh" -P "$here/nsis-file-list.cmake"
version=$(sed -n 's/#define ZORVIK_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]*\)/\2/p' \
          "$root/platform/include/zorvik_platform/version.h" | paste -sd.)
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DFILELIST="$work/files.nsh" \
         -DOUTFILE="$work/zorvik_vpn-setup.exe" -DICON="$root/assets/images/app.ico" "$here/zorvik_vpn.nsi"
check "the installer compiles" '[ -s "$work/zorvik_vpn-setup.exe" ]'

"$wine_run" --init
drive="$WINEPREFIX/drive_c"
dir="$drive/Program Files/Zorvik VPN"
link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Zorvik VPN.lnk"
log="$drive/zorvik-stub.log"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvik VPN'
rm -rf "$dir" "$log"
wine reg delete "$key" /f >/dev/null 2>&1 || true

wine "$work/zorvik_vpn-setup.exe" /S; wineserver -w
check "installed per machine under Program Files" '[ -f "$dir/zorvik_vpn.exe" ] && [ -f "$dir/xray/xray.exe" ] && [ -f "$dir/licenses/README.md" ]'
check "every staged file is installed" '(cd "$stage" && find . -type f | sort) | while read -r f; do [ -f "$dir/$f" ] || exit 1; done'
check "the uninstaller is written" '[ -f "$dir/uninstall.exe" ]'
check "a Start menu shortcut for all users" '[ -f "$link" ]'
check "an uninstall entry with the version" 'wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d "\r" | grep -q "$version"'
check "a first install runs no client" '[ ! -f "$log" ]'

# Again over it, as an upgrade: the installed client recovers first.
wine "$work/zorvik_vpn-setup.exe" /S; wineserver -w
check "an upgrade runs the installed client's recovery" 'grep -q -- "--no-elevate --recover" "$log"'

echo "the user's own" > "$dir/notes.txt"
: > "$log"
wine "$dir/uninstall.exe" /S; wineserver -w
sleep 1; wineserver -w # the uninstaller runs on from a copy of itself
check "the uninstaller runs the client's recovery" 'grep -q -- "--no-elevate --recover" "$log"'
check "every installed file is removed" '(cd "$stage" && find . -type f) | while read -r f; do [ ! -e "$dir/$f" ] || exit 1; done'
check "the uninstaller removes itself" '[ ! -e "$dir/uninstall.exe" ]'
check "a file of the user's in the folder stays" '[ -f "$dir/notes.txt" ]'
check "no folder of ours is left" '[ -z "$(cd "$dir" && find . -mindepth 1 -type d)" ]'
check "the shortcut is removed" '[ ! -e "$link" ]'
check "the uninstall entry is removed" '! wine reg query "$key" >/dev/null 2>&1'
rm -rf "$dir" "$log"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "installer as documented"
