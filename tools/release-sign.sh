#!/bin/sh
# Signs programs in place with Authenticode (SHA-256), for tools/release.sh:
#   tools/release-sign.sh TIME KEY CERT PKCS11_MODULE TIMESTAMP_URL PROGRAM...
# KEY is a PEM key with CERT its PEM certificate chain, or a PKCS#12 file
# (CERT empty), or a PKCS#11 URI with PKCS11_MODULE the token's module.
# The password of the key or of the PKCS#12 file comes only from the
# environment variable DIDEZIR_SIGN_PASSWORD, or from the file that
# DIDEZIR_SIGN_PASSWORD_FILE names (tools/release.sh hands it over so): a
# command line is visible to every user of the machine. TIME (seconds since 1970) is the signing time
# written into each signature; without a timestamp server the signature is
# then a function of the program and the key alone. TIMESTAMP_URL may be
# empty.
set -eu
time=$1 key=$2 cert=$3 module=$4 timestamp=$5
shift 5

# The password reaches osslsigncode only through a file of this user's.
. "$(dirname "$0")/sign-password.sh"
password=$sign_password_file

for program in "$@"; do
    set -- -h sha256 -time "$time" -n "KV-X7310 Printer Model Setting Utility"
    if [ -n "$module" ]; then
        set -- "$@" -pkcs11module "$module" -key "$key" -certs "$cert"
    elif [ -z "$cert" ]; then
        set -- "$@" -pkcs12 "$key"
    else
        set -- "$@" -certs "$cert" -key "$key"
    fi
    [ -z "$timestamp" ] || set -- "$@" -ts "$timestamp"
    [ -z "$password" ] || set -- "$@" -readpass "$password"
    osslsigncode sign "$@" -in "$program" -out "$program.signed" >"$program.log" 2>&1 || {
        echo "release: signing $(basename "$program") failed:" >&2
        sed 's/^/    /' "$program.log" >&2
        rm -f "$program.signed" "$program.log"
        exit 1
    }
    mv "$program.signed" "$program"
    rm -f "$program.log"
done
