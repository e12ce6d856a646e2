# The bench scripts' sample system. Sourced after `set -euo pipefail` with the build
# folder and a short name, it sets top (the source tree), build (the build folder,
# absolute) and work (a fresh copy of samples/ under /tmp, removed when the script
# exits). Usage: source "$(dirname "$0")/lib/samples.bash" BUILD_DIR NAME
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d "/tmp/zelvan-$2.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$top/samples/." "$work/"
