#!/bin/sh
# Makes a throw-away root and a code-signing certificate issued by it, for
# the tests and CI only; nothing made here signs anything that is shipped:
#   tools/signing-test-certs.sh DIR [NAME]
# writes DIR/NAME-root.pem (the root, for check-release.sh --signed-by),
# DIR/NAME-signer.key and DIR/NAME-signer.pem (the key and its chain, for
# release.sh --sign-key/--sign-cert) and DIR/NAME-signer.p12 (the same as
# PKCS#12, with the password "test" given through DIDEZIR_SIGN_PASSWORD).
# NAME defaults to "ci".
# Both certificates carry the organisational unit "THROW-AWAY TEST
# CERTIFICATE", by which check-release.sh refuses an archive they signed
# unless it is told their root. The root's key is deleted once it has
# issued the one certificate, so nothing else can ever chain to the root.
set -eu
dir=$1 name=${2:-ci}
mkdir -p "$dir"
cd "$dir"
trap 'rm -f "$name-root.key" "$name-signer.csr" "$name-signer.ext"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
marker="/O=Didezir/OU=THROW-AWAY TEST CERTIFICATE"
cat >"$name-signer.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT
(umask 077 && openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -sha256 \
    -subj "$marker/CN=Didezir throw-away test root ($name)" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$name-root.key" -out "$name-root.pem" 2>/dev/null)
openssl req -newkey rsa:2048 -nodes -subj "$marker/CN=Didezir throw-away code signing ($name)" \
    -keyout "$name-signer.key" -out "$name-signer.csr" 2>/dev/null
openssl x509 -req -in "$name-signer.csr" -CA "$name-root.pem" -CAkey "$name-root.key" \
    -set_serial 0x$(openssl rand -hex 8) -days 3650 -sha256 -extfile "$name-signer.ext" \
    -out "$name-signer.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$name-signer.key" -in "$name-signer.pem" -passout pass:test \
    -out "$name-signer.p12"
