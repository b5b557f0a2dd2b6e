# Sourced by the build scripts: the compiler cache for cmake, when ccache is installed and
# ZORV_CCACHE is not 0. Sets zorv_launcher (cmake arguments) and zorv_ccache (1 when the
# cache is used) and exports ccache's settings:
#   the folder: CCACHE_DIR when set, else ZORV_CCACHE_DIR, else for root the machine's
#     /var/cache/zorvcons-ccache (kept between CI runs), else ccache's own (~/.cache/ccache);
#     ZORV_CCACHE_DIR and /var/cache/zorvcons-ccache hold up to 8 GB (CCACHE_MAXSIZE);
#   CCACHE_BASEDIR: the source tree, so that clones in other folders find the same entries;
#   CCACHE_NOHASHDIR: the build folder is not part of the key either (debug info then names
#     the folder of the build that filled the entry);
#   CCACHE_SLOPPINESS: what the precompiled headers need.
# Without ccache, or with an empty cache, everything is compiled as before.
zorv_launcher=()
zorv_ccache=0
if [ "${ZORV_CCACHE:-1}" = 0 ]; then
  zorv_launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
elif command -v ccache >/dev/null 2>&1; then
  if [ -z "${CCACHE_DIR:-}" ]; then
    if [ -n "${ZORV_CCACHE_DIR:-}" ]; then
      export CCACHE_DIR="$ZORV_CCACHE_DIR"
    elif [ "$(id -u)" -eq 0 ]; then
      export CCACHE_DIR=/var/cache/zorvcons-ccache
    fi
    if [ -n "${CCACHE_DIR:-}" ]; then export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"; fi
  fi
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  zorv_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  zorv_ccache=1
fi
