#!/usr/bin/env bash
# The compiler cache's settings, shared by run.sh and test.sh. Sourced.
#
# The build names files by absolute path (the checkout's folder appears in
# every compile command), so by default a checkout in another folder, such
# as CI's fresh clone, would miss every cache entry. With the checkout as the
# base directory ccache hashes those paths relative to it, and without the
# working directory in the hash a build folder at the same place in another
# checkout (build/<preset>) finds the same entries. The objects' debug
# information then names the folder of whichever checkout compiled first.
# Values the caller already set are kept.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# The debug, sanitizer and release builds together take about 3 GB.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
