# The two commands a user needs: `make run` and `make test`.
PACKAGES := g++ cmake make pkg-config libncurses-dev libsdl2-dev libpng-dev zlib1g-dev \
            console-setup-linux libpcg-cpp-dev libcli11-dev libchafa-dev \
            libgtest-dev libbenchmark-dev tmux xvfb xdotool parallel scdoc
# The fuzz targets need clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS := 20
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Installs those of the packages given that are missing; nothing at all when none is.
define install_missing
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi
endef

.PHONY: deps configure build test run bench asan fuzz clean

deps:
	$(call install_missing,$(PACKAGES))

configure: deps
	cmake --preset dev

build: configure
	cmake --build --preset dev

test: build
	ctest --preset dev

run: build
	mkdir -p run
	cp -n examples/* run/ 2>/dev/null || true
	cd run && ../build/bin/tavo

bench: build
	./bench/run

asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))
	tests/fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-fuzz
