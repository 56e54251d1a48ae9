# The two commands of the README (make demo, make test), make install and their helpers; each installs what is missing first.
.PHONY: deps build test test-sanitize test-arm64 demo bench fuzz soak install uninstall deb format-check

# WERROR=1 makes every compiler warning an error (.ci/run builds so); the default build only reports warnings.
WERROR ?=
CMAKE_WERROR = -DQUENRIK_WERROR=$(if $(WERROR),ON,OFF)

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset default $(CMAKE_WERROR)
	cmake --build --preset default

test: build
	ctest --preset default

test-sanitize: deps
	cmake --preset sanitize $(CMAKE_WERROR)
	cmake --build --preset sanitize
	ctest --preset sanitize

# The Qt-free core and its tests cross-built for ARM64 and run under qemu-aarch64: the numeric rules and everything
# else of the core give the same results there (googletest is built from Debian's source package for the target).
test-arm64:
	@QUENRIK_EXTRA_PACKAGES="g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user googletest" bash scripts/install-deps.sh
	cmake --preset arm64
	cmake --build --preset arm64
	ctest --preset arm64

demo: build
	bash scripts/demo.sh

# A Release build, stripped, installed under PREFIX (programs, manual pages, desktop entry, icon, AppStream
# metadata, licence); make uninstall removes exactly the files listed in build-release/install_manifest.txt.
PREFIX ?= /usr/local
install: deps
	cmake --preset release
	cmake --build --preset release
	cmake --install build-release --prefix "$(PREFIX)" --strip

uninstall:
	bash scripts/uninstall.sh build-release/install_manifest.txt

# The Debian package build-release/quenrik_<version>_<arch>.deb from the Release build: CPack's DEB generator, with
# Depends worked out by dpkg-shlibdeps (dpkg-dev, file); lintian checks it (scripts/check-deb.sh).
deb:
	@QUENRIK_EXTRA_PACKAGES="dpkg-dev file lintian" bash scripts/install-deps.sh
	cmake --preset release
	cmake --build --preset release
	cd build-release && cpack -G DEB

# Every fuzz target for FUZZ_SECONDS each (libFuzzer needs clang and its runtime, installed here, not for make test).
FUZZ_SECONDS ?= 60
fuzz:
	@QUENRIK_EXTRA_PACKAGES="clang libclang-rt-14-dev" bash scripts/install-deps.sh
	cmake --preset fuzz
	cmake --build --preset fuzz
	bash tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# Every benchmark in the Release bench build: the chart, the window per point, start-up and the sweeps at the wire
# rate (about eight minutes; BENCH_QUICK=1 sweeps only 2, 202 and 2,001 points, about a minute).
BENCH_QUICK ?=
bench: deps
	cmake --preset bench
	cmake --build --preset bench --target benchmarks
	bash bench/run.sh build-bench $(if $(BENCH_QUICK),--quick)

# The soak run: SOAK_SWEEPS sweeps of 202 points through the console front end against the simulator.
SOAK_SWEEPS ?= 1000
soak: build
	python3 bench/soak.py --bin build/bin --sweeps $(SOAK_SWEEPS)

# The tracked C++ sources against .clang-format, changing nothing (scripts/check-format.sh --fix formats them).
format-check: deps
	bash scripts/check-format.sh
