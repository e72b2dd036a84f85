#!/bin/sh
# Prints i686 when Wine's 32-bit loader runs on this machine, else x86_64.
# Some virtual machines cannot execute 32-bit Linux programs at all; there
# only Wine's 64-bit half works.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo i686
else
    echo x86_64
fi
