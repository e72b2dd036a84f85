#!/bin/sh
# cmake/hardening.cmake stops a release configure whose compiler cannot link
# the stack protector, and only warns elsewhere:
#   hardening_configure_test.sh SOURCE_DIR CXX_COMPILER WORK_DIR
# The compiler without it is the real one behind a wrapper that refuses
# -fstack-protector-strong, as a toolchain without libssp would.
set -eu
src=$1 compiler=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cat >"$work/no-ssp-g++" <<WRAPPER
#!/bin/sh
for arg in "\$@"; do
    [ "\$arg" != -fstack-protector-strong ] || { echo "no libssp here" >&2; exit 1; }
done
exec "$compiler" "\$@"
WRAPPER
chmod +x "$work/no-ssp-g++"
failures=0

# configure CASE COMPILER RELEASE EXPECTED: EXPECTED is "pass" or a text
# the failed configure must print.
configure() {
    build="$work/build"
    rm -rf "$build"
    if output=$(cmake -S "$src/tests/release/hardening_probe" -B "$build" \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER="$2" -DDIDEZIR_RELEASE="$3" \
        -DDIDEZIR_SOURCE_DIR="$src" 2>&1); then status=0; else status=$?; fi
    if [ "$4" = pass ]; then
        [ "$status" = 0 ] && return
    elif [ "$status" != 0 ] && echo "$output" | grep -qF "$4"; then
        return
    fi
    echo "FAILED: $1: expected \"$4\", exit status $status, got:"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
}

configure "a release with the protector" "$compiler" ON pass
configure "a release without the protector" "$work/no-ssp-g++" ON \
    "The compiler cannot link -fstack-protector-strong statically"
configure "a test build without the protector" "$work/no-ssp-g++" OFF pass

[ "$failures" = 0 ] || exit 1
echo "hardening_configure_test: every case as expected"
