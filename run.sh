#!/usr/bin/env bash
# Installs what is missing, builds, and opens a database in the window (the
# bundled sample when none is given).
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
torvin_install_missing "${torvin_packages[@]}"
torvin_build build >/dev/null
database=${1:-examples/sample.sdb}
exec build/bin/torvin "$database"
