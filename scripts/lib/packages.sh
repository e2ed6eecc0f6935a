#!/usr/bin/env bash
# Sourced by the build scripts: ensure_packages PACKAGE... installs the Debian packages that
# are missing (apt-get, through sudo when not root), and does nothing when all are there.

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get "${apt_lock_wait[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_lock_wait[@]}" \
    install -y -qq --no-install-recommends "${missing[@]}"
}

# The option every apt-get call takes: wait up to 15 minutes for another apt or dpkg (another
# engineer's build, the machine's own updates) to let go of its lock instead of failing.
apt_lock_wait=(-o DPkg::Lock::Timeout=900)

# deps_jobs: how many compile jobs a dependency build may run (ZELVRAND_JOBS, else up to 8).
deps_jobs() {
  if [ -n "${ZELVRAND_JOBS:-}" ]; then
    echo "$ZELVRAND_JOBS"
  else
    local n
    n=$(nproc)
    echo $((n > 8 ? 8 : n))
  fi
}
