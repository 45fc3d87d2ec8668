/* The implementations of the stb headers that the web build uses: image loading and writing, and
   Ogg Vorbis decoding of the audio clips. The desktop links Debian's libstb instead. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <stb/stb_vorbis.h>
