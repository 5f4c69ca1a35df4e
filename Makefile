# Front door: `make run` plays, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all run test deps build install deb package-test asan soak window tiled fuzz bench web serve webtest clean

all: build

deps:
	@scripts/deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The game and its data set only (the tests are built by `make test`), then the
# game from here: it works in the user's data directory with build/data behind it.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target data
	$(BUILD)/tak_jr

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Installed as a game: the game, the intro and the tools (as tak-jr-tilecut,
# tak-jr-lvltool, tak-jr-pictool) in $(PREFIX)/games, the data set in
# $(PREFIX)/share/games/tak-jr, with manual pages, menu entry, icons, the level
# type and its thumbnailer and AppStream metadata; DESTDIR puts it all below a folder.
PREFIX ?= /usr/local
INSTALL_BUILD ?= build-install
INSTALLED_FLAGS = -DLUMA_TESTS=OFF -DLUMA_INSTALLED_DATA=ON
install: deps
	cmake -S . -B $(INSTALL_BUILD) $(INSTALLED_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD)

# The Debian package, built with Debian's hardening flags, into this folder;
# its files dated by the changelog's latest entry, so the same sources give
# the same package.
DEB_BUILD ?= build-deb
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb: deps
	cmake -S . -B $(DEB_BUILD) $(INSTALLED_FLAGS) -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && SOURCE_DATE_EPOCH=$$(dpkg-parsechangelog -l $(CURDIR)/dist/changelog -STimestamp) \
	  cpack -D CPACK_OUTPUT_FILE_PREFIX="$(CURDIR)" >/dev/null

# The package checked (lintian, menu entry, AppStream, manual pages, packing),
# then installed, played from an empty folder, a level opened as the desktop
# opens it, and removed without a trace.
package-test: deb
	@scripts/deps.sh lintian desktop-file-utils appstream man-db dpkg-dev shared-mime-info xdg-utils libfile-mimeinfo-perl
	scripts/package_test.sh $(DEB_BUILD)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS="-DLUMA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# Random play on generated levels under the sanitizers for SOAK_FRAMES frames:
# after every game the heap and the VMM blocks are back where they were.
SOAK_FRAMES ?= 20000
soak:
	cmake -S . -B build-asan -DLUMA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS) --target soak
	build-asan/soak --frames $(SOAK_FRAMES)

# The game and the intro in a real window under Xvfb, driven by xdotool.
window: build
	@scripts/deps.sh xvfb xdotool imagemagick
	scripts/window_test.sh $(BUILD)

# Levels through the real Tiled, headless: exported, saved again by Tiled as
# TMX and JSON, read back byte for byte; an edit in Tiled's JSON; tmxrasterizer
# against lvltool render. The bridge's own Tiled test runs with Tiled present.
tiled: build
	@scripts/deps.sh tiled jq imagemagick
	scripts/tiled_test.sh $(BUILD)
	$(BUILD)/tiled_bridge_test --gtest_filter=TiledBridge.TiledKeepsEveryField --gtest_brief=1

# libFuzzer targets, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/deps.sh clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DLUMA_TESTS=OFF -DLUMA_FUZZ=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build build-fuzz -j $(JOBS)
	scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	scripts/bench.sh $(BUILD)

# The game in a browser: the site in build-web/site/, the folder to copy to any web
# host (index.html, tak_jr.js, .wasm, .data with the data set and the icons drawn
# natively in build-web-native/, or in the native build WEB_NATIVE names; the service
# worker and the manifest; brotli and gzip copies), and beside it in build-web/ the
# Node programs tak_jr_node.js and auftakt_node.js.
WEB ?= build-web
WEB_NATIVE ?= build-web-native
WEB_PORT ?= 8000
EMENV = NODE_PATH=/usr/share/nodejs
web: deps
	scripts/web_deps.sh $(WEB)/deps
	cmake -S . -B $(WEB_NATIVE) -DLUMA_TESTS=OFF
	cmake --build $(WEB_NATIVE) -j $(JOBS) --target data auftakt icons
	$(EMENV) emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release -DLUMA_TESTS=OFF \
	  -DLUMA_WEB_DATA=$(abspath $(WEB_NATIVE))/data -DLUMA_WEB_ICONS=$(abspath $(WEB_NATIVE))/icons
	$(EMENV) cmake --build $(WEB) -j $(JOBS) --target tak_jr tak_jr_node auftakt_node

serve: web
	scripts/serve.py $(WEB)/site $(WEB_PORT)

# The Node programs against the native ones, and the page in headless chromium.
webtest: web
	@scripts/deps.sh chromium
	mkdir -p $(WEB)/node
	cp tests/web/package.json $(WEB)/node/
	cd $(WEB)/node && npm install --no-audit --no-fund --silent
	scripts/web_test.sh $(WEB_NATIVE) $(WEB)

clean:
	rm -rf build build-asan build-fuzz build-web build-web-native build-install build-deb
