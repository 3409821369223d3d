#!/bin/sh
# Installs the build into a temporary prefix and starts the installed game from there with
# the source and build trees hidden (a private mount namespace lays an empty folder over
# each), so only what `cmake --install` put in the prefix can be read.
#   install_test.sh CMAKE_COMMAND BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) where user namespaces are not allowed.
set -eu
cmake=$1 build=$2 src=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kv_install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/keepvale bin/keepvale-backend; do
  [ -x "$prefix/$f" ] || { echo "FAIL: $f was not installed"; exit 1; }
done
for f in bip39-english.txt gameplay/waves.json gameplay/powerups.json gameplay/loot_tables.json; do
  [ -f "$prefix/share/keepvale/$f" ] || { echo "FAIL: share/keepvale/$f was not installed"; exit 1; }
done

# The program finds its data beside itself: no path into the source tree's data is built in.
if grep -qaF "$src/data" "$prefix/bin/keepvale"; then
  echo "FAIL: bin/keepvale names the source tree's data folder $src/data"; exit 1
fi

if ! unshare -rm true 2>/dev/null; then
  echo "SKIP: user namespaces are not available to hide the source tree"
  exit 77
fi
mkdir "$tmp/empty" "$tmp/lonely"
cp "$prefix/bin/keepvale" "$tmp/lonely/keepvale"
cat >"$tmp/hub.kvs" <<'KVS'
frames 1
expect-scene Corvanel
click Canvas/Hub/MainButtons/CreateWalletButton
frames 2
dump Canvas/CreateWalletScreen/MnemonicScreen
KVS

# Runs a command with the source and build trees unreachable, from /, with no data variable.
hidden() {
  unshare -rm sh -c '
    src=$1 build=$2 empty=$3; shift 3
    mount --bind "$empty" "$src"
    [ -d "$build/CMakeFiles" ] && mount --bind "$empty" "$build"
    [ -z "$(ls -A "$src")" ] || { echo "FAIL: the source tree is still visible"; exit 1; }
    cd / && exec env -u KEEPVALE_DATA_DIR -u KV_SOURCE_DIR -u KV_DATA_DIR "$@"' \
    sh "$src" "$build" "$tmp/empty" "$@"
}

out=$tmp/out.txt
if ! hidden "$prefix/bin/keepvale" --headless --data-dir "$tmp/player" --script "$tmp/hub.kvs" >"$out" 2>&1; then
  echo "FAIL: the installed game did not run the hub script"; cat "$out"; exit 1
fi
# The phrase panel shows twelve words drawn from the installed word list.
words=$(grep -A1 'MnemonicWord(Clone)' "$out" | grep -c 'Text("[a-z]\{3,8\}")' || true)
if [ "$words" -ne 12 ]; then
  echo "FAIL: the phrase panel shows $words words, not 12"; cat "$out"; exit 1
fi

if ! hidden "$prefix/bin/keepvale" --headless --data-dir "$tmp/player" --scene GameScene --frames 30 >"$out" 2>&1; then
  echo "FAIL: the installed game did not run the game scene"; cat "$out"; exit 1
fi
if grep -q '^\[error\]' "$out"; then
  echo "FAIL: the game scene logged errors"; cat "$out"; exit 1
fi

# A copy of the program with no data beside it says where it looked and exits 2.
rc=0
hidden "$tmp/lonely/keepvale" --headless --frames 1 >"$out" 2>&1 || rc=$?
if [ "$rc" -ne 2 ] || ! grep -q "keepvale: no game data found (looked in $tmp/share/keepvale, $tmp/lonely/data)" "$out"; then
  echo "FAIL: a program without data gave exit $rc"; cat "$out"; exit 1
fi
echo "installed game runs from $prefix with the source tree hidden"
