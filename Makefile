# The two commands a user needs: `make run` and `make test`. `make` alone lists every target.

# What building and running the programs needs.
RUN_PACKAGES := g++ cmake make pkg-config libncurses-dev libsdl2-dev libpng-dev zlib1g-dev \
                console-setup-linux libpcg-cpp-dev libcli11-dev libchafa-dev nettle-dev \
                nlohmann-json3-dev libcpp-httplib-dev libboost-dev
# The Python module, built for the system's python3.
PYTHON_PACKAGES := pybind11-dev python3-pybind11 python3-dev python3-numpy
# What the tests need besides: GoogleTest, the real-terminal and window tests, the sweep (and the
# sshd and one-node Slurm it is spread over), the man pages with the tools that check them, the
# Python modules and the R package that read the lineage's files, pytest and matplotlib for the
# module, lintian for the packages, and a real browser (Chromium) for the viewer.
TEST_PACKAGES := $(RUN_PACKAGES) $(PYTHON_PACKAGES) libgtest-dev libbenchmark-dev tmux xvfb \
                 xdotool xterm x11-apps parallel scdoc man-db groff-base bsdextrautils dpkg-dev \
                 file clang-format clang-tidy openssh-server openssh-client slurm-wlm munge \
                 python3-networkx python3-pandas python3-dendropy python3-pytest \
                 python3-matplotlib r-cran-ape python3-biopython python3-ete3 lintian \
                 chromium chromium-driver python3-selenium
# Installing adds the man pages; the package also needs dpkg-shlibdeps, which uses file.
INSTALL_PACKAGES := $(RUN_PACKAGES) $(PYTHON_PACKAGES) scdoc
DEB_PACKAGES := $(INSTALL_PACKAGES) dpkg-dev file
# The fuzz targets need clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS := 20
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 4)

# make install PREFIX=/opt/tavo DESTDIR=/tmp/stage
PREFIX ?= /usr/local
# make deb MAINTAINER="Name <address>" fills the packages' Maintainer field (else DEBFULLNAME and
# DEBEMAIL, else git's user.name and user.email).
MAINTAINER ?=
DESTDIR ?=

# Installs those of the packages given that are missing; nothing at all when none is.
define install_missing
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi
endef

.PHONY: help run test install uninstall deb bench asan clang fuzz clean deps configure build release

help:
	@echo "make run        install what running needs, build the programs, start tavo in run/"
	@echo "make test       install what the tests need, build everything, run every test"
	@echo "make install    build and install the programs, man pages, examples and the"
	@echo "                Python module"
	@echo "                (PREFIX=$(PREFIX); DESTDIR honoured)"
	@echo "make uninstall  remove what make install installed and the folders it made"
	@echo "make deb        build the Debian packages tavo_VERSION_amd64.deb and"
	@echo "                python3-tavo_VERSION_amd64.deb (the module) in this folder"
	@echo "                (MAINTAINER=\"Name <address>\" for its Maintainer field)"
	@echo "make bench      build everything and run the benchmarks"
	@echo "make asan       run the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
	@echo "make clang      build everything with clang too, warnings as errors"
	@echo "make fuzz       run every fuzz target for a while (FUZZ_SECONDS=$(FUZZ_SECONDS))"
	@echo "make clean      remove the build folders (run/ and your files in it stay)"

# The development build: tests, benchmarks and man pages, warnings as errors.
deps:
	$(call install_missing,$(TEST_PACKAGES))

configure: deps
	cmake --preset dev

build: configure
	cmake --build --preset dev -j $(JOBS)

test: build
	ctest --preset dev

bench: build
	./bench/run

# The programs alone, optimised, in build-release/: no tests, no benchmarks.
release:
	$(call install_missing,$(RUN_PACKAGES))
	cmake --preset release -DTAVO_PYTHON=OFF
	cmake --build --preset release -j $(JOBS)

run: release
	mkdir -p run
	cp -rn examples/* run/ 2>/dev/null || true
	cd run && ../build-release/bin/tavo

# Writes to the prefix need root unless it is a staging folder or the user's own (or will be).
# tools/install-build notes what it wrote and which folders it made, for make uninstall.
install:
	$(call install_missing,$(INSTALL_PACKAGES))
	cmake --preset release -DTAVO_MANPAGES=ON -DTAVO_PYTHON=ON -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	cmake --build --preset release -j $(JOBS)
	DESTDIR="$(DESTDIR)" SUDO="$(SUDO)" tools/install-build install build-release

uninstall:
	SUDO="$(SUDO)" tools/install-build uninstall build-release

deb:
	$(call install_missing,$(DEB_PACKAGES))
	cmake --preset release -DTAVO_MANPAGES=ON -DTAVO_PYTHON=ON \
	  $(if $(MAINTAINER),-DTAVO_PACKAGE_MAINTAINER="$(MAINTAINER)")
	cmake --build --preset release -j $(JOBS)
	cd build-release && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$(CURDIR)"

asan:
	$(call install_missing,$(TEST_PACKAGES))
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# A second compiler finds what the first lets pass; nothing is run.
clang:
	$(call install_missing,$(TEST_PACKAGES) clang)
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)

fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))
	tests/fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf build build-release build-asan build-clang build-fuzz
