# The browser build's libraries: built from Debian's source packages by tools/web.sh into
# KEMORA_WEB_PREFIX, offered under the same target names the desktop build finds, so the
# engine links them the same way. Desktop-only pieces (fontconfig, libcurl, epoxy, httplib,
# GoogleTest, benchmarks, tools) are not part of this build.
if(NOT KEMORA_WEB_PREFIX)
    message(FATAL_ERROR "the web build needs -DKEMORA_WEB_PREFIX=<libraries>; run tools/web.sh")
endif()
set(P ${KEMORA_WEB_PREFIX})
function(kemora_web_lib name)
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    cmake_parse_arguments(A "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
    set(libs)
    foreach(l ${A_LIBS})
        list(APPEND libs ${P}/lib/${l})
    endforeach()
    set_target_properties(${name} PROPERTIES
        INTERFACE_LINK_LIBRARIES "${libs}"
        INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}"
        INTERFACE_COMPILE_DEFINITIONS "${A_DEFINES}")
endfunction()
kemora_web_lib(PkgConfig::SDL2 LIBS libSDL2.a INCLUDES ${P}/include/SDL2)
kemora_web_lib(PkgConfig::SDL2_TTF LIBS libSDL2_ttf.a libfreetype.a
    INCLUDES ${P}/include/SDL2 ${P}/include/freetype2)
kemora_web_lib(PkgConfig::TURBOJPEG LIBS libturbojpeg.a INCLUDES ${P}/include)
# libturbojpeg.a carries the whole libjpeg API too; its headers sit beside turbojpeg.h.
kemora_web_lib(PkgConfig::LIBJPEG INCLUDES ${P}/include)
kemora_web_lib(PkgConfig::SPNG LIBS libspng.a libz.a INCLUDES ${P}/include DEFINES SPNG_STATIC)
kemora_web_lib(PkgConfig::VORBISFILE LIBS libvorbis.a libogg.a INCLUDES ${P}/include)
kemora_web_lib(box2d::box2d LIBS libbox2d.a INCLUDES ${P}/include)
kemora_web_lib(glm::glm INCLUDES ${P}/include)
kemora_web_lib(meshoptimizer::meshoptimizer LIBS libmeshoptimizer.a INCLUDES ${P}/include)
kemora_web_lib(nlohmann_json::nlohmann_json INCLUDES ${P}/include)
kemora_web_lib(spdlog::spdlog INCLUDES ${P}/include
    DEFINES SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
# Our GL header stand-in: the renderer's GL calls come from WebGL 2 (GLES 3.0).
# The C++ library gaps of emscripten 3.1.6 are filled by web/include (see kemora_web_compat.h).
kemora_web_lib(kemora_web_gl INCLUDES ${CMAKE_SOURCE_DIR}/web/include)
# Coroutines resume each other by tail calls: the wasm tail-call feature (current browsers).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
add_compile_options(-isystem ${CMAKE_SOURCE_DIR}/web/include
    "SHELL:-include ${CMAKE_SOURCE_DIR}/web/include/kemora_web_compat.h")
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
