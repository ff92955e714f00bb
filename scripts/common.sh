# Shared by ./run.sh and ./test.sh: install what is missing, then configure and build into build/.

TOVALIA_PACKAGES=(
  cmake ninja-build g++ ccache mold pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins qt6-httpserver-dev qt6-tools-dev qt6-l10n-tools
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev libturbojpeg0-dev libpng-dev libgl-dev libssl-dev
  fonts-noto-cjk dbus qt6-translations-l10n
)

ensure_packages() {
  local missing=()
  for p in "${TOVALIA_PACKAGES[@]}" "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_tree() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
  if [ ! -f build/build.ninja ]; then
    # Optimised without debug information: the quickest cold build of a program that runs well.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" "$@"
  elif [ $# -gt 0 ]; then
    cmake -S . -B build "$@"
  fi
  cmake --build build --parallel "$jobs"
}
