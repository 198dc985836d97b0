// The browser build's GL entry points: WebGL 2 through emscripten's OpenGL ES 3.0 headers. The
// renderer uses only calls that OpenGL 3.3 core and ES 3.0 share.
#pragma once
#include <GLES3/gl3.h>
