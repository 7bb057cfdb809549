#pragma once
// The GL functions of this platform, for the renderer and the UI's drawing (nothing outside
// engine/render and engine/ui includes this): libepoxy's loader on the desktop, the GLES 3
// headers of WebGL 2 in a browser. Each says whether its context is desktop GL and its version.
#if defined(__EMSCRIPTEN__)
#include "engine/render/private/gl_api_web.h"
#else
#include "engine/render/private/gl_api_desktop.h"
#endif
