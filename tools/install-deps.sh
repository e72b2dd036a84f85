#!/bin/sh
# Installs everything a fresh Debian 12 machine needs to build and test the
# utility: the i686 MinGW-w64 toolchain, Wine with its 32-bit half, CMake,
# GoogleTest sources, the helpers the tests drive (socat, Xvfb, iproute2,
# iptables), and clang with libFuzzer and the sanitizers for the native fuzz
# targets, ansible to check the example playbook, and osslsigncode and
# openssl to sign and check a release (Debian 12's own osslsigncode, 2.5, is
# all the release tools need).
# Safe to run again: apt skips what is already there.
set -eu

packages="cmake g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64 ninja-build make g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix \
mingw-w64-i686-dev binutils-mingw-w64-i686 googletest wine wine32 socat xvfb \
xauth x11-apps imagemagick iproute2 iptables procps python3 fonts-wine clang libclang-rt-14-dev g++ ansible osslsigncode openssl"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    missing="$missing wine32"
fi
if [ -n "$missing" ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "install-deps: need root to install:$missing" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $missing
fi
