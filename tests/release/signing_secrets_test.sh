#!/bin/sh
# The signing password never outlives the scripts that hold it and never
# reaches the build: each case runs tools/release-sign.sh or
# tools/release.sh with a password in its environment and stand-ins for
# osslsigncode and cmake that note what they see, sends a signal while the
# stand-in runs (or none), and then looks for the password's file and for
# the variable in the stand-in's environment. The throw-away root's key is
# gone once its certificate is made.
#   signing_secrets_test.sh SOURCE_DIR
set -eu
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
failed() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

mkdir "$tmp/bin"
# Both stand-ins note the password variables they were given and the
# password file they were told to read, say that they started, and wait
# until the case lets them go. osslsigncode then "signs" by copying; cmake
# fails, which ends the release there.
cat >"$tmp/bin/osslsigncode" <<'EOF'
#!/bin/sh
in="" out="" pass=""
while [ $# -gt 0 ]; do
    case "$1" in
    -in) in=$2; shift ;;
    -out) out=$2; shift ;;
    -readpass) pass=$2; shift ;;
    esac
    shift
done
{ env | grep '^DIDEZIR_SIGN_PASSWORD' || true
  [ -z "$pass" ] || echo "readpass: $(cat "$pass")"; } >>"$STAND_IN_STATE/seen"
touch "$STAND_IN_STATE/started"
n=0
while [ ! -f "$STAND_IN_STATE/go" ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
cp "$in" "$out"
EOF
sed -e 's/^cp "\$in" "\$out"$/exit 1/' "$tmp/bin/osslsigncode" >"$tmp/bin/cmake"
chmod +x "$tmp/bin/osslsigncode" "$tmp/bin/cmake"
printf 'MZ' >"$tmp/program.exe"
printf 'from-a-file' >"$tmp/given-password"

# run_case WHAT SIGNAL PASSWORD_VARIABLE COMMAND...: runs the command with
# the password "hunter2" in PASSWORD_VARIABLE (DIDEZIR_SIGN_PASSWORD, or
# DIDEZIR_SIGN_PASSWORD_FILE naming a file that holds "from-a-file") and its
# temporary files in a folder of their own; SIGNAL ("-" for none) goes to it
# once the stand-in has started. The signals come as from a terminal, with
# their default actions, not ignored as a background job's would be.
run_case() {
    what=$1 signal=$2 variable=$3
    shift 3
    rm -rf "$tmp/state" "$tmp/temp"
    mkdir "$tmp/state" "$tmp/temp"
    value=hunter2
    [ "$variable" = DIDEZIR_SIGN_PASSWORD ] || value=$tmp/given-password
    env "$variable=$value" STAND_IN_STATE="$tmp/state" TMPDIR="$tmp/temp" PATH="$tmp/bin:$PATH" \
        env --default-signal=HUP,INT,TERM "$@" >"$tmp/output" 2>&1 &
    pid=$!
    n=0
    while [ ! -f "$tmp/state/started" ] && [ $n -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        n=$((n + 1))
    done
    [ -f "$tmp/state/started" ] || { failed "$what: the stand-in never started"; sed 's/^/    /' "$tmp/output"; }
    [ "$signal" = - ] || kill -s "$signal" "$pid"
    sleep 0.2
    touch "$tmp/state/go"
    status=0
    wait "$pid" || status=$?
    if [ "$signal" != - ] && [ "$status" = 0 ]; then failed "$what: ended well after $signal"; fi
    left=$(ls -A "$tmp/temp")
    [ -z "$left" ] || failed "$what: left in the temporary folder: $left"
    if grep -q '^DIDEZIR_SIGN_PASSWORD' "$tmp/state/seen" 2>/dev/null; then
        failed "$what: the stand-in's environment held $(grep '^DIDEZIR_SIGN_PASSWORD' "$tmp/state/seen" | cut -d= -f1 | sort -u | tr '\n' ' ')"
    fi
    [ -f "$tmp/given-password" ] || failed "$what: deleted the caller's own password file"
}

sign_with() {
    run_case "release-sign.sh, $1, $2" "$1" "$2" sh "$src/tools/release-sign.sh" 1700000000 \
        "$tmp/key.p12" "" "" "" "$tmp/program.exe"
}
for signal in - HUP INT TERM; do
    sign_with "$signal" DIDEZIR_SIGN_PASSWORD
    grep -qx 'readpass: hunter2' "$tmp/state/seen" ||
        failed "release-sign.sh, $signal: osslsigncode was not told the password's file"
done
sign_with - DIDEZIR_SIGN_PASSWORD_FILE
grep -qx 'readpass: from-a-file' "$tmp/state/seen" ||
    failed "release-sign.sh: osslsigncode was not told the given password file"

for signal in - HUP INT TERM; do
    run_case "release.sh, $signal" "$signal" DIDEZIR_SIGN_PASSWORD sh "$src/tools/release.sh" \
        --work "$tmp/work" --dist "$tmp/dist" --sign-pkcs12 "$tmp/key.p12"
done

"$src/tools/signing-test-certs.sh" "$tmp/keys" ci
[ ! -e "$tmp/keys/ci-root.key" ] || failed "signing-test-certs.sh kept the root's key"

[ "$failures" = 0 ] || exit 1
echo "signing_secrets_test: every case as expected"
