# The two commands of the README, and the wrappers around the CMake presets.
#   make play    install what is missing, build a release build (the game and its tools),
#                start the game
#   make test    install what is missing, build, run every test (dev, asan, tsan, browser,
#                the plain packager builds with g++ and clang, and Windows under Wine),
#                and build what make play builds
#   make windows the Windows zip and installer, cross-built (build/windows)
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: play build-play test test-deps test-dev test-asan test-tsan test-web test-packager test-play \
        test-windows \
        web web-deps serve build bench fuzz format clean lint screenshot install uninstall idle-cpu \
        package \
        windows deps-play deps-package deps-test deps-web deps-windows \
        configure-dev configure-asan configure-tsan configure-web

# deps-SET: the Debian packages of scripts/install-deps SET, installed if
# missing, before anything that needs them. make test installs what all of
# its stages need once, first (test-deps); the stages then skip theirs.
DEPS := scripts/install-deps
deps-play deps-package deps-test deps-web deps-windows: deps-%:
	$(DEPS) $*

play: build-play
	./build/release/carblast

# What make play builds: the release preset, optimised and with warnings as
# errors. make test builds it too (test-play), since no other build of make
# test is both: an optimiser's warning would otherwise break the README's
# first command unnoticed.
build-play: deps-play
	cmake --preset release
	cmake --build --preset release --target carblast carblast-check carblast-replay
test-play: build-play

test: DEPS := @:
test: test-deps lint test-dev test-asan test-tsan test-web test-packager test-play test-windows

test-deps:
	scripts/install-deps web windows

# Which tests each build runs (their labels: tests/labels.cmake), and why:
# dev: every test (the Wine tests too, in test-windows, beside the Windows build).
TESTS_dev := -LE wine
# asan: everything that runs our code on input; not the install tests, whose
# cmake --install, cpack and lintian run nothing of ours the window tests do not.
TESTS_asan := -LE 'install|wine'
# tsan: the tests whose code runs on more than one thread (the window backend);
# the rest is single-threaded and holds nothing for it to find.
TESTS_tsan := -L threads
# packager builds: what the compiler and its flags can change (unit, reader,
# rules and tool tests); the window and install tests ran in dev already.
TESTS_packager := -LE 'xvfb|install|wine'

# Each preset configured once per make run, whichever targets need it.
configure-dev configure-asan configure-tsan: configure-%: deps-test
	cmake --preset $*
configure-web: deps-web
	cmake --preset web

# make test-dev, test-asan, test-tsan: one preset built and its tests run.
test-dev test-asan test-tsan: test-%: configure-%
	cmake --build --preset $*
	ctest --preset $* -j $(JOBS) $(TESTS_$*)

# The build a distribution makes: no preset, default options (warnings are
# not errors), Release, tests on; with g++ and with clang, so that it cannot
# break unnoticed.
test-packager: deps-test
	cmake -S . -B build/pkg-gcc -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
	cmake --build build/pkg-gcc -j $(JOBS)
	ctest --test-dir build/pkg-gcc -j $(JOBS) --output-on-failure $(TESTS_packager)
	cmake -S . -B build/pkg-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/pkg-clang -j $(JOBS)
	ctest --test-dir build/pkg-clang -j $(JOBS) --output-on-failure $(TESTS_packager)

# The Windows build: SDL2 and libpng cross-built once from Debian's sources
# into a cache (scripts/windows-deps), then the game, the tools, the tests,
# build/windows/carblast-<version>-windows-x64.zip and
# build/windows/carblast-<version>-setup-x64.exe. A configure from scratch
# when the cache's folders changed (a new source version): CMake keeps the
# places where it found SDL2 and libpng before.
windows: deps-windows
	deps=$$(scripts/windows-deps) && fresh= && \
	  if ! grep -qxF "CARBLAST_WINDOWS_DEPS:STRING=$$deps" build/windows/CMakeCache.txt 2>/dev/null; \
	  then fresh=--fresh; fi && \
	  cmake --preset windows $$fresh -DCARBLAST_WINDOWS_DEPS="$$deps"
	cmake --build --preset windows -j $(JOBS)

# The Windows build's tests under Wine (Wine's services started first, or
# each test waits seconds for them), then the game from the zip, the tools
# beside the Linux ones and the installer, driven from the Linux build, one
# at a time (they share one Wine prefix; each starts Wine afresh on its own
# X display, scripts/wine-run --fresh, and waits for what it needs with a
# deadline). A test that fails, fails: nothing is tried again.
test-windows: deps-test windows configure-dev
	scripts/wine-run --warm
	ctest --preset windows -j $(JOBS)
	cmake --build --preset dev --target carblast_wine_tests carblast_wine_installer_tests
	CARBLAST_WINDOWS_BUILD=$(CURDIR)/build/windows ctest --preset dev -L wine -j 1 --output-on-failure

# The browser build (build/web/carblast.html), its server and its test in
# Debian's chromium. The test's npm packages go to web/node_modules.
web: configure-web
	cmake --build --preset web

# Any free port unless PORT is given (make serve PORT=8000).
serve: web
	node web/serve.mjs build/web $(PORT)

# The link codec's cross-check runs carblast-check from the dev build, which
# this builds first: it is never skipped.
test-web: deps-test web web-deps configure-dev
	cmake --build --preset dev --target carblast-check carblast-replay
	cd web && node --test test/level-link.test.mjs test/fit.test.mjs test/shapes.test.mjs test/collection.test.mjs
	cd web && node --test test/window.test.mjs test/keys.test.mjs test/loading.test.mjs test/controls.test.mjs \
	  test/editor-paint.test.mjs test/editor-files.test.mjs test/editor-links.test.mjs test/workshop.test.mjs test/keeping.test.mjs \
	  test/game-page.test.mjs test/runs.test.mjs test/gallery.test.mjs
	cd web && CARBLAST_ENGINES=firefox,webkit node --test test/engines-game.test.mjs test/engines-workshop.test.mjs
	cd web && node --test test/serve.test.mjs test/serve-host.test.mjs

web-deps: deps-web
	cd web && if [ ! -f node_modules/.package-lock.json ] || \
	    [ package-lock.json -nt node_modules/.package-lock.json ]; then \
	  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund; fi

# docs/screenshot.gif and docs/screenshot.png: the recorded run
# tools/screenshot.run (made from tools/screenshot.script) played on its
# level, every frame as the game drew it, and its last picture.
screenshot: deps-test
	cmake --preset dev
	cmake --build --preset dev --target carblast-replay
	./build/dev/carblast-replay --data . --run tools/screenshot.run \
	    --png docs/screenshot.png --gif docs/screenshot.gif

# The game, its tools, its data, the carblast command, a desktop entry,
# the run files' MIME type, icons, manual pages and the AppStream file below
# PREFIX (make install PREFIX=$$HOME/.local). The folders it is about to make
# are recorded first, for make uninstall; the desktop's MIME and desktop
# entry caches below PREFIX are brought up to date, so that a file manager
# opens runs with the game at once.
PREFIX ?= /usr/local
install: deps-play
	cmake --preset release
	cmake --build --preset release
	cmake -D BUILD=build/release -D PREFIX="$(PREFIX)" -D RECORD=ON -P packaging/uninstall.cmake
	cmake --install build/release --prefix "$(PREFIX)"
	if command -v update-mime-database >/dev/null; then \
	  update-mime-database "$(PREFIX)/share/mime"; fi
	if command -v update-desktop-database >/dev/null; then \
	  update-desktop-database "$(PREFIX)/share/applications"; fi

# Removes what the last make install put below its PREFIX, and the folders
# it made when they are empty now (packaging/uninstall.cmake).
uninstall:
	cmake -D BUILD=build/release -P packaging/uninstall.cmake

# The Debian package, from a clean clone: build/release/carblast_*.deb.
package: deps-package
	cmake --preset release
	cmake --build --preset release
	cd build/release && cpack

# The game's CPU use while nobody plays, beside a baseline (docs/performance.md).
idle-cpu: deps-test
	scripts/idle-cpu

build:
	cmake --preset dev
	cmake --build --preset dev

bench: deps-test
	cmake --preset bench
	cmake --build --preset bench --target carblast-bench
	./build/bench/bench/carblast-bench

# Each fuzz target for FUZZ_SECONDS, one after the other (clang, libFuzzer).
FUZZ_SECONDS ?= 60
fuzz: deps-test
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run $(FUZZ_SECONDS)

# The layers' include check (scripts/check-layers: an include that crosses
# the layers the wrong way, by file and line), ESLint over web/
# (web/eslint.config.mjs; oversize files and functions are errors too) and
# clang-tidy (.clang-tidy) over the C++ sources: those of the dev
# build and the browser backend and checker with the web build's compile
# commands (the web build is made first: the checker includes a header it
# generates; so is the window's icon, which the window backend includes). scripts/lint-db merges both into one database, one command
# per file, so that one run keeps JOBS cores busy. Each finding is listed
# once; what .clang-tidy makes an error fails.
EMSCRIPTEN_SYSROOT ?= /usr/share/emscripten/cache/sysroot
lint: web web-deps configure-dev
	scripts/check-layers
	cmake --build --preset dev --target carblast_window_icon
	cd web && npx eslint .
	scripts/lint-db $(CURDIR) build/dev/compile_commands.json build/web/compile_commands.json \
	  --target=wasm32-unknown-emscripten --sysroot=$(EMSCRIPTEN_SYSROOT) -- build/lint
	run-clang-tidy -quiet -p build/lint -j $(JOBS) '$(CURDIR)/(src|tools)/.*\.cpp$$' \
	  > build/clang-tidy.log 2>&1; \
	  status=$$?; sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log | \
	  grep -E '^/.*: (warning|error): ' | sort -u; exit $$status

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
