# Sourced by the build scripts: the compiler cache for cmake, when ccache is installed and
# ZORV_CCACHE is not 0. Sets zorv_launcher (cmake arguments) and zorv_ccache (1 when the
# cache is used) and exports ccache's settings:
#   the folder: CCACHE_DIR when set, else ZORV_CCACHE_DIR, else for root the machine's
#     /var/cache/zorvcons-ccache (kept between CI runs, outside every clone), else ccache's
#     own (~/.cache/ccache); ZORV_CCACHE_DIR and /var/cache/zorvcons-ccache hold up to 8 GB
#     (CCACHE_MAXSIZE). A folder that cannot be made or written is no cache: every compile
#     would fail in ccache, so the build goes without;
#   CCACHE_BASEDIR: the source tree, so that clones in other folders find the same entries;
#   CCACHE_NOHASHDIR: the build folder is not part of the key either (debug info then names
#     the folder of the build that filled the entry);
#   CCACHE_SLOPPINESS: what the precompiled headers need.
# Without the cache the launchers are cleared, so that a build folder configured with it
# before compiles without it now. Without ccache, or with an empty cache, everything is
# compiled as before.
zorv_launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
zorv_ccache=0
if [ "${ZORV_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null 2>&1; then
  zorv_cache_dir="${CCACHE_DIR:-}"
  if [ -z "$zorv_cache_dir" ]; then
    if [ -n "${ZORV_CCACHE_DIR:-}" ]; then
      zorv_cache_dir="$ZORV_CCACHE_DIR"
    elif [ "$(id -u)" -eq 0 ]; then
      zorv_cache_dir=/var/cache/zorvcons-ccache
    else
      zorv_cache_dir="$(ccache -k cache_dir 2>/dev/null || true)"
      [ -n "$zorv_cache_dir" ] || zorv_cache_dir="${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/ccache"
    fi
    zorv_own_dir=1
  else
    zorv_own_dir=0
  fi
  if mkdir -p "$zorv_cache_dir" 2>/dev/null && [ -w "$zorv_cache_dir" ]; then
    # ccache's own folder stays ccache's choice (its configuration may name another).
    if [ "$zorv_own_dir" = 1 ] && { [ -n "${ZORV_CCACHE_DIR:-}" ] || [ "$(id -u)" -eq 0 ]; }; then
      export CCACHE_DIR="$zorv_cache_dir"
      export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
    fi
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
    zorv_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    zorv_ccache=1
  else
    echo "build: the compiler cache's folder $zorv_cache_dir cannot be written; building without ccache" >&2
  fi
  unset zorv_cache_dir zorv_own_dir
fi
