#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine.
# Run as root; safe to run again (apt-get installs only what is missing).
set -euo pipefail

packages=(
  build-essential     # compiler, make
  cmake
  pkg-config          # finds RE2
  libre2-dev          # pattern engine
  libtomlplusplus-dev # format files (TOML)
  libsimdjson-dev     # JSON reports
  libxml2-dev         # XML reports
  libcli11-dev        # command-line options
  nlohmann-json3-dev  # JSON output
  libgtest-dev googletest  # tests
  libbenchmark-dev    # search benchmark
  binutils            # nm, for the export-list test
  perl
  vim                 # the Vim compiler plugin test
  neovim              # the same plugin in Neovim, headless
  chromium            # the HTML report's test, headless
  emacs-nox           # the Emacs compilation-mode test
  libxml2-utils       # xmllint: checkstyle output is well-formed XML
  python3             # JSON and XML readers in the output tests
  python3-jsonschema  # checks the codeclimate output against its schema
  cmark-gfm           # renders the Markdown job summary as GitHub does
  groff-base          # the man page test
  nodejs              # runs npm, which installs the SARIF validator
  clang libclang-rt-14-dev  # libFuzzer for the walk fuzzer
  python3-pytest python3-pandas  # the Python package's tests, to_frame
  python3-dask python3-distributed  # doviriva.dask and its cluster test
  python3-venv python3-setuptools python3-pip  # installing the Python package (README)
)

# The SARIF validator the output tests run, pinned, installed with npm into
# its own prefix (both packages at one version: the platform package holds
# the program) and linked onto PATH as sarif-multitool.
sarif_version=5.7.0
sarif_prefix=/usr/local/lib/doviriva-sarif-multitool
sarif_link=/usr/local/bin/sarif-multitool
# The problem matcher reader (VS Code's matcher definitions) and the browser
# driver of the HTML report's test, the same way: pinned, each in its own
# prefix, where the tests look for them.
matcher_version=0.2.1
matcher_prefix=/usr/local/lib/doviriva-problem-matcher
playwright_version=1.65.1
playwright_prefix=/usr/local/lib/doviriva-playwright
# The rdjsonl validator, the same way: pinned, its own prefix, linked onto PATH.
rdformat_version=1.0.1
rdformat_prefix=/usr/local/lib/doviriva-rdformat-validator
rdformat_link=/usr/local/bin/rdformat-validator

if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: run as root (e.g. sudo $0)" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
# Debian's nodejs comes without npm; other builds of nodejs bring their own.
if ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends npm
fi

# It prints its version on standard error.
sarif_installed() {
  local version
  version=$("$sarif_link" --version 2>&1 || true)
  [[ $version == *"SARIF Multitool ${sarif_version}+"* ]]
}
if ! sarif_installed; then
  npm install --prefix "$sarif_prefix" --no-save --no-audit --no-fund \
    "@microsoft/sarif-multitool@${sarif_version}" "@microsoft/sarif-multitool-linux@${sarif_version}"
  chmod a+rx "$sarif_prefix/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool"
  ln -sf "$sarif_prefix/node_modules/.bin/sarif-multitool" "$sarif_link"
  sarif_installed || { echo "setup.sh: the SARIF Multitool does not run" >&2; exit 1; }
fi
# Its --version is not its package's version: the package says which it is.
rdformat_installed() {
  local package="$rdformat_prefix/node_modules/@umbrelladocs/rdformat-validator/package.json"
  [[ -x $rdformat_link && $(node -p "require('$package').version" 2>/dev/null || true) == "$rdformat_version" ]] &&
    echo '{"message":"m","location":{"path":"a.c"}}' | "$rdformat_link" --silent >/dev/null
}
if ! rdformat_installed; then
  npm install --prefix "$rdformat_prefix" --no-save --no-audit --no-fund \
    "@umbrelladocs/rdformat-validator@${rdformat_version}"
  ln -sf "$rdformat_prefix/node_modules/.bin/rdformat-validator" "$rdformat_link"
  rdformat_installed || { echo "setup.sh: the rdjsonl validator does not run" >&2; exit 1; }
fi
# Installed at the pinned version, or installed now.
npm_pinned() {
  local prefix=$1 package=$2 version=$3
  local manifest="$prefix/node_modules/$package/package.json"
  if [[ $(node -p "require('$manifest').version" 2>/dev/null || true) != "$version" ]]; then
    npm install --prefix "$prefix" --no-save --no-audit --no-fund "$package@$version"
  fi
  [[ $(node -p "require('$manifest').version" 2>/dev/null || true) == "$version" ]] ||
    { echo "setup.sh: $package $version did not install" >&2; exit 1; }
}
npm_pinned "$matcher_prefix" @rushstack/problem-matcher "$matcher_version"
npm_pinned "$playwright_prefix" playwright-core "$playwright_version"
echo "setup.sh: all build and test packages are installed (SARIF Multitool ${sarif_version}," \
  "rdformat-validator ${rdformat_version}, @rushstack/problem-matcher ${matcher_version}," \
  "playwright-core ${playwright_version})"
