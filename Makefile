# Two commands set up and exercise a fresh Debian 12 machine:
#   make test   install what is missing, configure, build, fetch the real-document
#               corpus (once; scripts/fetch-corpus.sh), run the whole test suite
#   make run    build the orvia command-line front end and render the first
#               pages of the bundled sample book, of the sample PDF (made
#               at build time with Cairo's PDF surface) and of the sample
#               VELM book into build/pages, then scan a library of the
#               sample books (orvia library scan) and list it
# Further: make bench (benchmark ratios), make build, make fuzz (the fuzz
# targets under clang's sanitizers, FUZZ_SECONDS each, in fuzz-build/), make
# tsan (the engine threads test under ThreadSanitizer, in tsan-build/), make
# asan (the unit tests under AddressSanitizer and its leak checker, in
# asan-build/), make velm-check (generated VELM pages against mutool on their PDF twins).

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
FUZZ_BUILD   ?= fuzz-build
TSAN_BUILD   ?= tsan-build
ASAN_BUILD   ?= asan-build
FUZZ_SECONDS ?= 60
# Empty: every target; else a space-separated list of target names.
FUZZ_TARGETS ?=
CORPUS_JOBS  ?= 2

# Keep the compiler cache outside the checkout, keyed on paths relative to it,
# so a fresh clone elsewhere on this machine hits what earlier builds filled.
export CCACHE_DIR      ?= $(HOME)/.cache/orvia-ccache
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build test run bench fuzz-configure fuzz tsan asan corpus-check velm-check

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/fetch-corpus.sh
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@mkdir -p $(BUILD)/pages
	@$(BUILD)/tools/orvia render Resource/Sample/sample.txt --size 600x800 --font-size 16 \
	  --pages 1-3 -o $(BUILD)/pages/page-%d.png
	@$(BUILD)/tools/orvia render $(BUILD)/pages/sample.pdf --dpi 100 --pages 1-2 -o $(BUILD)/pages/sample-%d.png
	@$(BUILD)/tools/orvia render $(BUILD)/pages/sample.epub --pages 1-3 -o $(BUILD)/pages/epub-%d.png
	@$(BUILD)/tools/orvia render $(BUILD)/pages/sample.velm --pages 1-4 -o $(BUILD)/pages/velm-%d.png
	@$(BUILD)/tools/orvia render $(BUILD)/pages/forms.velm --pages 1 -o $(BUILD)/pages/forms-%d.png
	@$(BUILD)/tools/orvia render $(BUILD)/pages/sample-reflow.velm --reflow --pages 1-3 -o $(BUILD)/pages/reflow-%d.png
	@echo "PNG pages written to $(abspath $(BUILD))/pages/"
	@$(BUILD)/tools/orvia info $(BUILD)/pages/sample.velm
	@$(BUILD)/tools/orvia read $(BUILD)/pages/sample.velm --page 2 --strategy fixed -o $(BUILD)/pages/read-velm.png
	@$(BUILD)/tools/orvia read $(BUILD)/pages/sample.pdf --page 2 -o $(BUILD)/pages/read-pdf.png
	@$(BUILD)/tools/orvia read $(BUILD)/pages/sample-reflow.velm --strategy reflow -o $(BUILD)/pages/read-velm-reflow.png
	@$(BUILD)/tools/orvia read $(BUILD)/pages/sample.epub --position chapter=1,page=3 -o $(BUILD)/pages/read-epub.png
	@rm -rf $(BUILD)/pages/library && mkdir -p $(BUILD)/pages/library/Documents
	@cp Resource/Sample/sample.txt $(BUILD)/pages/sample.pdf $(BUILD)/pages/sample.epub $(BUILD)/pages/sample.velm \
	  $(BUILD)/pages/library/Documents/
	@$(BUILD)/tools/orvia library --home $(BUILD)/pages/library scan
	@$(BUILD)/tools/orvia library --home $(BUILD)/pages/library list
	@$(BUILD)/tools/orvia library --home $(BUILD)/pages/library read sample.pdf --page 2 \
	  -o $(BUILD)/pages/library-read-pdf.png
	@$(BUILD)/tools/orvia ui --home $(BUILD)/pages/library --script Resource/Sample/ui-library.script \
	  --snapshot $(BUILD)/pages >/dev/null && echo "The library screen written to $(abspath $(BUILD))/pages/ui-library.png"

# Generated VELM pages against mutool's (pdftoppm's for the shapes) drawing
# of their PDF twins, page by page (scripts/velm-page-check.sh);
# VELM_BOOKS="vector", "shapes" or "text" for one.
VELM_BOOKS ?= vector shapes text
velm-check: build
	@scripts/velm-page-check.sh $(BUILD) $(VELM_BOOKS)

bench: build
	@cmake --build $(BUILD) --target orvia_bench -j $(JOBS)
	@$(BUILD)/bench/orvia_bench --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json >/dev/null
	@/usr/bin/python3 scripts/bench-ratios.py $(BUILD)/bench.json

fuzz-configure: deps
	@cmake -C fuzz/FuzzBuild.cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null

fuzz: fuzz-configure
	@cmake --build $(FUZZ_BUILD) --target orvia_fuzzers -j $(JOBS)
	@scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Only the engine libraries, the threads test and the base tests (of which
# the read-ahead stream's run) are built, instrumented; any report of the
# sanitizer fails the run. The platform's notification centre,
# run loop, queues and defaults run there too, and covers drawn on two
# threads while the main loop drives a window, and the reading views'
# preloads while the main loop turns pages (GLib's slices from malloc, and
# tests/tsan-suppressions.txt for the text and drawing libraries the
# sanitizer cannot see into). The library database runs two writers and the
# kit's annotation store on its one connection there.
tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIA_TSAN=ON \
	  -DORVIA_BUILD_BENCH=OFF -DORVIA_BUILD_FUZZ=OFF \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
	@cmake --build $(TSAN_BUILD) --target test_Engine_Threads -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && LC_ALL=C.UTF-8 TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./test_Engine_Threads
	@cmake --build $(TSAN_BUILD) --target test_Engine_Base -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && LC_ALL=C.UTF-8 TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./test_Engine_Base \
	  --gtest_filter='ReadAheadStream*'
	@cmake --build $(TSAN_BUILD) --target test_Engine_VELM -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && LC_ALL=C.UTF-8 TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./test_Engine_VELM \
	  --gtest_filter='DeferredPageListTest.ReadersOnSeveralThreadsShareOneReading:DeferredPageListTest.TheOutlineAndThePageListReadOnTwoThreads'
	@cmake --build $(TSAN_BUILD) --target test_Platform_Foundation -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && LC_ALL=C.UTF-8 TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./test_Platform_Foundation \
	  --gtest_filter='NotificationCenter*:RunLoop*:OperationQueue*:UserDefaults*'
	@cmake --build $(TSAN_BUILD) --target test_Platform_Views -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && G_SLICE=always-malloc LC_ALL=C.UTF-8 \
	  TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" \
	  ./test_Platform_Views --gtest_filter='ViewThreads*'
	@cmake --build $(TSAN_BUILD) --target test_Classes_Kit -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && G_SLICE=always-malloc LC_ALL=C.UTF-8 \
	  TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" \
	  ./test_Classes_Kit --gtest_filter='ReadingViewThreads*:DocCatalogTest.*:VELMCatalogTest.CloseWhileTheCatalogBuilds:SceneTest.CloseWhileBothQueuesRender:DocControllerTest.Sharp*:TXTPositionsTest.PassRuns*:TXTPositionsTest.CloseSwitches*:TXTPositionsTest.CloseOnTheMainThreadOfAVirtualClockEnds:EPubEngineThreads.*:KitPdfTest.PagesDrawWhileTheCatalogBuilds:PDFDocHoldTest.*:DocControllerAnnPassTest.PassFromTheLoadQueueDuringAPinchEnd'
	@cmake --build $(TSAN_BUILD) --target test_Classes_BookManager_Library -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && G_SLICE=always-malloc LC_ALL=C.UTF-8 \
	  TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" \
	  ./test_Classes_BookManager_Library --gtest_filter='BookDatabaseThreads*:BookSrcDataSync*'
	@cmake --build $(TSAN_BUILD) --target test_Classes_BookManager -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && G_SLICE=always-malloc LC_ALL=C.UTF-8 \
	  TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" \
	  ./test_Classes_BookManager --gtest_filter='BookManagerViewControllerTest.*Rescan*'
	@cmake --build $(TSAN_BUILD) --target test_Classes_BookViewer -j $(JOBS)
	@cd $(TSAN_BUILD)/tests && G_SLICE=always-malloc LC_ALL=C.UTF-8 \
	  TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" \
	  ./test_Classes_BookViewer --gtest_filter='ReadingViewControllerPagesBreakTest.*:ReadingViewKitTest.*:SearchViewThreads.*'

# The unit tests (every suite but the real-document ones) built with
# -fsanitize=address and run with its leak checker on: an error or a leak
# fails the test that caused it. Leaks inside system libraries that keep
# their caches for the process are listed in tests/lsan-suppressions.txt.
# Not part of make test: the instrumented build and run take far longer.
ASAN_ENV = ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 exitcode=66 allocator_may_return_null=1 \
  strict_init_order=1 check_initialization_order=1" \
  LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan-suppressions.txt print_suppressions=0" G_SLICE=always-malloc
asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIA_ASAN=ON \
	  -DORVIA_WERROR=OFF -DORVIA_BUILD_BENCH=OFF -DORVIA_BUILD_FUZZ=OFF \
	  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
	@$(ASAN_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

# Every PDF of two large documentation packages opened, counted and page 1
# drawn against mutool (scripts/pdf-corpus-check.py; not part of make test).
corpus-check: build
	@/usr/bin/python3 scripts/pdf-corpus-check.py --orvia $(BUILD)/tools/orvia \
	  --output $(BUILD)/corpus-check -j $(CORPUS_JOBS)
