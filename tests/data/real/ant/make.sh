#!/bin/sh
# Regenerates ant.log from the small broken programs beside it with the ant,
# gcc and javac of a Debian 12 machine (ant 1.10.13, gcc 12.2, OpenJDK 17):
# ant puts its task prefix («     [exec] », «    [javac] ») in front of every
# line the tools print. The build file's own path is replaced by its name.
cd "$(dirname "$0")"
export LC_ALL=C
ant -f build.xml 2>&1 | sed "s|$(pwd)/||g" > ant.log
