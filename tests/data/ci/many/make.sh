#!/bin/sh
# Makes build.log, gcc 12.2's output for lots.c (60 warnings, 5 errors and a note), the
# command line first, on a Debian 12 machine.
cd "$(dirname "$0")"
export LC_ALL=C
{ echo "gcc -Wall -c lots.c -o /dev/null"; gcc -Wall -c lots.c -o /dev/null; } > build.log 2>&1
