# Sourced first by the release scripts. The signing password goes into a
# file only this user can read, written by the shell itself (never as an
# argument), and leaves the environment before anything else runs: no
# compiler or script of the release sees it. The file goes however the
# script ends; a signal runs the exit trap too. Sets sign_password_file to
# that file, or to the one a calling release script made
# (DIDEZIR_SIGN_PASSWORD_FILE), or to nothing when there is no password.
sign_password_file=${DIDEZIR_SIGN_PASSWORD_FILE:-}
sign_secret=""
trap '[ -z "$sign_secret" ] || rm -rf "$sign_secret"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if [ -n "${DIDEZIR_SIGN_PASSWORD:-}" ]; then
    sign_secret=$(umask 077 && mktemp -d)
    (umask 077 && printf '%s' "$DIDEZIR_SIGN_PASSWORD" >"$sign_secret/password")
    sign_password_file=$sign_secret/password
fi
unset DIDEZIR_SIGN_PASSWORD DIDEZIR_SIGN_PASSWORD_FILE
