#!/usr/bin/env bash
# Builds Kemora for the browser (WebGL 2 + WebAssembly) into build-web/.
#
#   bash tools/web.sh            # installs what is missing, builds the libraries once, builds the game
#   bash tools/web.sh deps       # only the libraries
#
# Everything comes from Debian: the emscripten package is the compiler, and every C/C++ library
# the game links is built from Debian's own source package (apt-get source) into a cache folder
# outside the tree, keyed by the library versions: ${KEMORA_WEB_CACHE:-~/.cache/kemora-web}.
# A second run (or another clone) reuses it. The result is a static folder any file server can
# serve: python3 -m http.server -d build-web
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
MODE=${1:-all}
JOBS=${KEMORA_WEB_JOBS:-$(nproc)}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"

# --- toolchain ------------------------------------------------------------------------------
need=()
command -v em++ >/dev/null || need+=(emscripten)
command -v chromium >/dev/null || need+=(chromium)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v npm >/dev/null || need+=(npm)
command -v dpkg-source >/dev/null || need+=(dpkg-dev)
command -v sox >/dev/null || need+=(sox)
command -v ccache >/dev/null || need+=(ccache)
for p in libglm-dev nlohmann-json3-dev libtinygltf-dev libspdlog-dev libfmt-dev fonts-dejavu-core \
         fonts-noto-core fonts-symbola fonts-droid-fallback; do
    dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
fi
# Source packages: the deb-src entries of the suites already configured.
if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package:'; then
    SRCS=/etc/apt/sources.list.d/debian.sources
    if [ -f "$SRCS" ]; then
        $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' "$SRCS"
    else
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            $SUDO tee /etc/apt/sources.list.d/kemora-src.list >/dev/null
    fi
    $SUDO apt-get update -q
fi

# --- libraries, built once ------------------------------------------------------------------
PKGS=(libsdl2 libsdl2-ttf freetype box2d libjpeg-turbo zlib libspng libogg libvorbis meshoptimizer)
srcver() { apt-cache showsrc "$1" | awk '/^Version:/{print $2}' | sort -V | head -1; }
KEY="emcc-$(dpkg-query -W -f='${Version}' emscripten)"
for p in "${PKGS[@]}"; do KEY+="_$p-$(srcver "$p")"; done
# ... and by this section of the script, so a changed recipe builds afresh.
KEY+="_$(sed -n '/^# --- libraries/,/^# --- the game/p' "$0" | md5sum | cut -c1-8)"
KEY=$(echo "$KEY" | md5sum | cut -c1-12)
CACHE=${KEMORA_WEB_CACHE:-$HOME/.cache/kemora-web}/$KEY
P=$CACHE/prefix
SRC=$CACHE/src
mkdir -p "$P/lib" "$P/include" "$SRC"

# apt-get source of the oldest version the archive lists (the main suite's; a security
# suite's newer one may not be downloadable), into $SRC/NAME.
fetch() {
    local name=$1 dir=$SRC/$1
    [ -d "$dir" ] && return
    local tmp=$SRC/.get-$name
    rm -rf "$tmp"; mkdir -p "$tmp"
    local v ok=0
    for v in $(apt-cache showsrc "$name" | awk '/^Version:/{print $2}' | sort -uV); do
        if (cd "$tmp" && apt-get source -q --download-only "$name=$v" >/dev/null 2>&1); then ok=1; break; fi
    done
    [ $ok = 1 ] || { echo "web.sh: apt-get source $name failed" >&2; exit 1; }
    (cd "$tmp" && dpkg-source -x --no-check ./*.dsc unpacked >/dev/null)
    mv "$tmp/unpacked" "$dir"
    rm -rf "$tmp"
}

stamp() { [ -f "$CACHE/.$1.done" ]; }
done_() { touch "$CACHE/.$1.done"; }
ecmake() { rm -rf "$2"; emcmake cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" \
    -DCMAKE_PREFIX_PATH="$P" -DCMAKE_C_FLAGS="-O2" "${@:3}" >/dev/null; }

build_zlib() {
    stamp zlib && return; fetch zlib
    (cd "$SRC/zlib" && emconfigure ./configure --static --prefix="$P" >/dev/null &&
        emmake make -j"$JOBS" libz.a >/dev/null && emmake make install >/dev/null)
    done_ zlib
}
build_sdl2() {
    stamp sdl2 && return; fetch libsdl2
    ecmake "$SRC/libsdl2" "$SRC/libsdl2/b" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
    cmake --build "$SRC/libsdl2/b" -j"$JOBS" >/dev/null && cmake --install "$SRC/libsdl2/b" >/dev/null
    done_ sdl2
}
build_freetype() {
    stamp freetype && return; fetch freetype
    # No gzip-compressed fonts here: without this FreeType links its own copy of zlib, which
    # clashes with the real one libspng uses.
    sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB|/* #undef FT_CONFIG_OPTION_USE_ZLIB */|' \
        "$SRC/freetype/include/freetype/config/ftoption.h"
    ecmake "$SRC/freetype" "$SRC/freetype/b" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=ON -DBUILD_SHARED_LIBS=OFF
    cmake --build "$SRC/freetype/b" -j"$JOBS" >/dev/null && cmake --install "$SRC/freetype/b" >/dev/null
    done_ freetype
}
build_box2d() {
    stamp box2d && return; fetch box2d
    ecmake "$SRC/box2d" "$SRC/box2d/b" -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF \
        -DBUILD_SHARED_LIBS=OFF
    cmake --build "$SRC/box2d/b" -j"$JOBS" >/dev/null && cmake --install "$SRC/box2d/b" >/dev/null
    done_ box2d
}
build_jpeg() {
    stamp jpeg && return; fetch libjpeg-turbo
    local b=$SRC/libjpeg-turbo/b
    ecmake "$SRC/libjpeg-turbo" "$b" -DWITH_SIMD=0 -DENABLE_SHARED=0 -DWITH_TURBOJPEG=1 \
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
    # Its configure-time size_t probe misreads under emscripten; wasm32 has a 4-byte size_t.
    sed -i 's/#define SIZEOF_SIZE_T .*/#define SIZEOF_SIZE_T 4/' "$b/jconfigint.h"
    cmake --build "$b" -j"$JOBS" --target turbojpeg-static >/dev/null
    cp "$b/libturbojpeg.a" "$P/lib/"
    cp "$SRC/libjpeg-turbo/turbojpeg.h" "$P/include/"
    done_ jpeg
}
build_spng() {
    stamp spng && return; fetch libspng
    (cd "$SRC/libspng" && emcc -O2 -c spng/spng.c -DSPNG_STATIC -I"$P/include" -o spng.o &&
        emar rcs "$P/lib/libspng.a" spng.o && cp spng/spng.h "$P/include/")
    done_ spng
}
build_ttf() {
    stamp ttf && return; fetch libsdl2-ttf
    (cd "$SRC/libsdl2-ttf" && emcc -O2 -c SDL_ttf.c -I"$P/include/SDL2" -I"$P/include/freetype2" \
        -o SDL_ttf.o && emar rcs "$P/lib/libSDL2_ttf.a" SDL_ttf.o && cp SDL_ttf.h "$P/include/SDL2/")
    done_ ttf
}
build_ogg() {
    stamp ogg && return; fetch libogg
    # Its CMake size probes cannot run under emscripten; wasm32 has the fixed-width types.
    local s=$SRC/libogg
    sed -e 's/@INCLUDE_INTTYPES_H@/1/;s/@INCLUDE_STDINT_H@/1/;s/@INCLUDE_SYS_TYPES_H@/1/' \
        -e 's/@SIZE16@/int16_t/;s/@USIZE16@/uint16_t/;s/@SIZE32@/int32_t/;s/@USIZE32@/uint32_t/' \
        -e 's/@SIZE64@/int64_t/;s/@USIZE64@/uint64_t/' \
        "$s/include/ogg/config_types.h.in" >"$s/include/ogg/config_types.h"
    emcc -O2 -c "$s/src/bitwise.c" -I"$s/include" -o "$s/bitwise.o"
    emcc -O2 -c "$s/src/framing.c" -I"$s/include" -o "$s/framing.o"
    emar rcs "$P/lib/libogg.a" "$s/bitwise.o" "$s/framing.o"
    mkdir -p "$P/include/ogg" && cp "$s/include/ogg/"*.h "$P/include/ogg/"
    done_ ogg
}
build_vorbis() {
    stamp vorbis && return; fetch libvorbis
    # Its own CMake file cannot find the cross-built libogg; the three libraries are plain C.
    local s=$SRC/libvorbis/lib o=$SRC/libvorbis/objs
    mkdir -p "$o"
    local f
    for f in mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 \
             res0 mapping0 registry codebook sharedbook lookup bitrate vorbisfile; do
        emcc -O2 -c "$s/$f.c" -I"$SRC/libvorbis/include" -I"$s" -I"$P/include" -o "$o/$f.o" &
    done
    wait
    emar rcs "$P/lib/libvorbis.a" "$o"/*.o
    mkdir -p "$P/include/vorbis" && cp "$SRC/libvorbis/include/vorbis/"*.h "$P/include/vorbis/"
    done_ vorbis
}
build_meshopt() {
    stamp meshopt && return; fetch meshoptimizer
    # Plain C++ sources, one object each; the game uses the vertex-cache optimiser.
    local s=$SRC/meshoptimizer o=$SRC/meshoptimizer/objs f
    mkdir -p "$o"
    for f in "$s"/src/*.cpp; do em++ -O2 -c "$f" -o "$o/$(basename "$f" .cpp).o" & done
    wait
    emar rcs "$P/lib/libmeshoptimizer.a" "$o"/*.o
    cp "$s/src/meshoptimizer.h" "$P/include/"
    done_ meshopt
}
# Header-only libraries straight from Debian's -dev packages.
link_headers() {
    local h
    for h in glm nlohmann spdlog fmt; do ln -sfn "/usr/include/$h" "$P/include/$h"; done
}

cd "$SRC"
build_zlib
build_sdl2 &
build_box2d &
build_jpeg &
build_ogg &
build_meshopt &
wait
build_freetype &
build_spng &
build_vorbis &
wait
build_ttf
link_headers
for s in zlib sdl2 box2d jpeg ogg freetype spng vorbis ttf meshopt; do
    stamp $s || { echo "web.sh: building $s failed (see the output above)" >&2; exit 1; }
done
echo "web.sh: libraries ready in $P"
[ "$MODE" = deps ] && exit 0

# --- the game -------------------------------------------------------------------------------
# libjpeg's own headers (the image codec also reads JPEG through that API); the library is in
# libturbojpeg.a.
for h in jpeglib.h jmorecfg.h jerror.h; do
    [ -f "$P/include/$h" ] || cp "$SRC/libjpeg-turbo/$h" "$P/include/"
done
[ -f "$P/include/jconfig.h" ] || cp "$SRC/libjpeg-turbo/b/jconfig.h" "$P/include/"
# tinygltf is header-only here too (the model loader compiles it once).
ln -sfn /usr/include/tiny_gltf.h "$P/include/tiny_gltf.h"
OUT=${KEMORA_WEB_OUT:-$ROOT/build-web}
BUILD=${KEMORA_WEB_BUILD:-$ROOT/build-emscripten}
# The game's objects go through ccache beside the libraries, with paths taken relative to the
# clone, so another clone (or a fresh build folder) compiles nothing that did not change.
export CCACHE_DIR=${KEMORA_WEB_CACHE:-$HOME/.cache/kemora-web}/ccache CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
export CCACHE_COMPILERCHECK=content CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
# The content as shipped: the sounds as Ogg Vorbis (the game reads .wav or .ogg by name), a
# fraction of the WAVs' size.
STAGE=$BUILD/content
rm -rf "$STAGE"; mkdir -p "$BUILD"; cp -r "$ROOT/content" "$STAGE"
for w in "$STAGE"/sounds/*.wav; do
    sox "$w" -C 4 "${w%.wav}.ogg" && rm "$w" &
done
wait
ls "$STAGE"/sounds/*.wav >/dev/null 2>&1 && { echo "web.sh: a sound did not convert to Ogg" >&2; exit 1; }
emcmake cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DKEMORA_WEB_PREFIX="$P" -DKEMORA_WEB_CONTENT="$STAGE" -DKEMORA_TESTS=OFF -DKEMORA_BENCH=OFF >/dev/null
rm -f "$BUILD/app/kemora.js"  # the data package is made at link time: always from this content
cmake --build "$BUILD" -j"$JOBS" --target kemora
ccache -s 2>/dev/null | grep -iE "^ *(hits|misses)" | sed 's/^ */web.sh: ccache /' || true
# Every file the page loads carries the build's version (a hash of what it ships), so a cached
# kemora.js never meets a new kemora.wasm; the service worker (sw.js, the one fixed name)
# caches this version for offline starts and lets the last one go.
VERSION=$(cat "$BUILD/app/kemora.js" "$BUILD/app/kemora.wasm" "$BUILD/app/kemora.data" \
          "$ROOT/web/kemora-web.js" "$ROOT/web/index.html" "$ROOT/web/sw.js" | md5sum | cut -c1-10)
rm -rf "$OUT"
mkdir -p "$OUT"
for f in kemora.js kemora.wasm kemora.data; do cp "$BUILD/app/$f" "$OUT/${f/kemora./kemora.$VERSION.}"; done
cp "$ROOT/web/kemora-web.js" "$OUT/kemora-web.$VERSION.js"
sed "s/@KEMORA_VERSION@/$VERSION/g" "$ROOT/web/index.html" >"$OUT/index.html"
sed "s/@KEMORA_VERSION@/$VERSION/g" "$ROOT/web/sw.js" >"$OUT/sw.js"
# The fallback fonts for what DejaVu lacks, fetched by the page after the start (not in
# kemora.data): signs (Noto Sans Symbols 2, 0.6 MB), emoji (Symbola, 3.2 MB, in outline: this
# FreeType has no PNG for Noto Color Emoji's 10.5 MB of bitmaps), Chinese, Japanese and Korean
# (Droid Sans Fallback, 4 MB, in place of Noto Sans CJK's 19 MB).
mkdir -p "$OUT/fonts"
cp /usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf "$OUT/fonts/NotoSansSymbols2-Regular.ttf"
cp /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf "$OUT/fonts/Symbola.ttf"
cp /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf "$OUT/fonts/DroidSansFallbackFull.ttf"
# The site's service endpoints (remote configuration, analytics, webhooks): KEMORA_WEB_SERVICES
# names a services.json to ship beside the page; without one the game runs with none.
if [ -n "${KEMORA_WEB_SERVICES:-}" ]; then cp "$KEMORA_WEB_SERVICES" "$OUT/services.json"
else echo '{}' >"$OUT/services.json"; fi
du -b "$OUT"/* "$OUT"/fonts/* | sed 's/^/web.sh: /'
# The start download: what the page needs before the first frame.
start=$(cat "$OUT"/kemora.$VERSION.wasm "$OUT"/kemora.$VERSION.data | wc -c)
gz=$(( $(gzip -9c "$OUT"/kemora.$VERSION.wasm | wc -c) + $(gzip -9c "$OUT"/kemora.$VERSION.data | wc -c) ))
echo "web.sh: start download (wasm + data) $start bytes, $gz gzipped; fallback fonts after the start $(cat "$OUT"/fonts/* | wc -c) bytes"
echo "web.sh: version $VERSION; serve with: python3 -m http.server -d $OUT"
