#!/usr/bin/env bash
# Validates the desktop metadata, builds the Debian package from build/,
# installs it with apt-get, starts the installed torvin-cli, checks that the
# MIME and desktop databases learnt the two file types, then removes the
# package and checks that nothing of it is left. Needs root (or sudo); CI
# runs it as root on a clean machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
torvin_install_missing "${torvin_packages[@]}" dpkg-dev file appstream desktop-file-utils \
    shared-mime-info

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
id=io.github.torvin.Torvin

die() {
    echo "package check failed: $*" >&2
    exit 1
}

# desktop-file-validate exits 0 on hints; any line it prints counts.
hints=$(desktop-file-validate "app/$id.desktop" 2>&1) || die "desktop entry: $hints"
[ -z "$hints" ] || die "desktop entry: $hints"
appstreamcli validate --no-net "app/$id.metainfo.xml" || die "metainfo does not validate"

torvin_build build
rm -f build/torvin_*.deb
(cd build && cpack -G DEB >/dev/null)
debs=(build/torvin_*.deb)
[ -f "${debs[0]}" ] || die "cpack wrote no package"
dpkg-deb -f "${debs[0]}" Depends | grep -q libqt6widgets6 ||
    die "the package's library dependencies were not computed"
dpkg-deb -f "${debs[0]}" Recommends | grep -q fonts-noto-cjk ||
    die "the package does not recommend a Japanese font"

if dpkg-query -W -f='${Status}' torvin 2>/dev/null | grep -q 'install ok installed'; then
    die "a torvin package is installed already; remove it first"
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "./${debs[0]}"

version=$(/usr/bin/torvin-cli --version) || die "the installed torvin-cli does not start"
[ "$version" = "torvin-cli $(sed -n 's/^project(torvin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
    die "installed torvin-cli reports \"$version\""
/usr/bin/torvin-cli rows examples/sample.sdb >/dev/null || die "installed torvin-cli cannot read the sample"
[ -x /usr/bin/torvin ] || die "torvin was not installed"
for glob in '\*.sdb' '\*.zjl'; do
    grep -q "application/x-bms-.*:$glob" /usr/share/mime/globs2 ||
        die "the MIME database does not know $glob after install"
done
grep -q "application/x-bms-jukebox-list=.*$id.desktop" /usr/share/applications/mimeinfo.cache ||
    die "the desktop database does not list $id.desktop after install"

DEBIAN_FRONTEND=noninteractive $sudo apt-get remove --purge -y -qq torvin
if [ -e /usr/bin/torvin-cli ] || [ -e /usr/bin/torvin ]; then die "programs left after removal"; fi
! grep -q 'application/x-bms-' /usr/share/mime/globs2 || die "MIME types left after removal"
! grep -qs "$id.desktop" /usr/share/applications/mimeinfo.cache ||
    die "desktop database still lists $id.desktop after removal"
echo "Debian package check passed: ${debs[0]} installs, starts ($version) and removes cleanly"
