// The browser build's stb: the desktop takes the image reader and writer compiled from
// Debian's libstb; the web has no such library, so they are compiled here from the same headers.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
