// The soundtrack sequence both productions run after the audio start-up.
#include "audio/smpg/smpg.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/timer.h"

void smpg_loadsoundtrack(const char* filename, int announce)
{
    // A file that cannot be loaded yields no frame: the show runs silent.
    smpg_load_file(filename);
    if (!smpg_init_decoder(EngineSettings.mp3channels, EngineSettings.mp3downsample, EngineSettings.mp3eightbit,
                           EngineSettings.mp3code))
        smpg_decoder_fatal();
    smpg_open_stream();
    if (smpg_read_first_frame())
        smpg_setup_output();
    if (announce)
        conprintf("\xFE SMPG : Decompiling Mpeg 3 to memory, hold on this may take a few minutes!\n\n");
    while (!EngineSettings.decoded && !keywaiting())
        smpg_decode_step();
    smpg_trim_output();
    conprintf("done\n");
    smpg_close_stream();
    smpg_free_file();
}
