// Start-up pieces both productions share.
#include "common/pictures.h"

#include <cstdlib>

#include "core/console.h"
#include "core/fatal.h"

// Fills in the engine settings and hands out zeroed buffers and decoded bitmaps. allocbuffer and
// loadpicture deal with failure themselves, printing a message and leaving through fatalexit, so
// their callers use the results unchecked.
void productionsettings()
{
    EngineSettings.scenescale = 5.0f;
    EngineSettings.bluesource = 216;
    EngineSettings.greensource = 64;
    EngineSettings.redsource = 134;
}

void* allocbuffer(size_t bytes)
{
    void* block = std::calloc(bytes, 1);
    if (!block) {
        // The switch to text mode comes before the message, which is meant for a text screen.
        textmode();
        conprintf("Out of memory (%zu bytes)\n", bytes);
        fatalexit(1);
    }
    return block;
}

Image32 allocpicture(size_t bytes) { return static_cast<Image32>(allocbuffer(bytes)); }

void loadpicture(const char* name, uint8_t* loadingbuffer, Image32 picture, int32_t width, int32_t height)
{
    if (loadbmp(name, loadingbuffer, loadingbuffersize) == 1) {
        textmode();
        conprintf("COuLDn'T finD ThA FiLeZ\n");
        fatalexit(0);
    }
    bmptoimage(loadingbuffer, picture, width, height);
}
