/* Decodes an MP3 file with libmpg123 the way the engine's soundtrack decoder
 * does (its reader, flags and output format), writes the PCM to a file and
 * prints frames, bytes and an FNV-1a checksum of the PCM. Built for DOS and
 * natively from this one source, so the two decodes can be compared.
 *   MP3SUM IN.MP3 OUT.PCM [DOWNSAMPLE [8]]   (8: unsigned 8-bit output) */
#include <sys/types.h>

#include <mpg123.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static FILE* input;

static mpg123_ssize_t stream_read(void* handle, void* destination, size_t bytes)
{
    (void)handle;
    return (mpg123_ssize_t)fread(destination, 1, bytes, input);
}

static off_t stream_seek(void* handle, off_t offset, int whence)
{
    (void)handle;
    (void)offset;
    (void)whence;
    return -1;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fputs("usage: MP3SUM IN.MP3 OUT.PCM [DOWNSAMPLE [8]]\n", stderr);
        return 2;
    }
    long down = argc > 3 ? strtol(argv[3], NULL, 10) : 0;
    int encoding = argc > 4 ? MPG123_ENC_UNSIGNED_8 : MPG123_ENC_SIGNED_16;
    input = fopen(argv[1], "rb");
    FILE* output = fopen(argv[2], "wb");
    if (!input || !output) {
        perror("fopen()");
        return 1;
    }
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(NULL, &error);
    if (!decoder ||
        mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_SEEKBUFFER, 0.0) ||
        mpg123_param(decoder, MPG123_DOWN_SAMPLE, down, 0.0) ||
        mpg123_param(decoder, MPG123_RESYNC_LIMIT, -1, 0.0) || mpg123_format_none(decoder) ||
        mpg123_format2(decoder, 0, MPG123_STEREO, encoding) ||
        mpg123_replace_reader_handle(decoder, stream_read, stream_seek, NULL) ||
        mpg123_open_handle(decoder, input)) {
        fputs("decoder set-up failed\n", stderr);
        return 1;
    }
    uint32_t hash = 2166136261u;
    unsigned long frames = 0, bytes = 0;
    for (;;) {
        off_t frame = 0;
        unsigned char* pcm = NULL;
        size_t n = 0;
        int result = mpg123_decode_frame(decoder, &frame, &pcm, &n);
        if (result == MPG123_NEW_FORMAT)
            continue;
        if (result != MPG123_OK)
            break;
        for (size_t i = 0; i < n; i++)
            hash = (hash ^ pcm[i]) * 16777619u;
        if (fwrite(pcm, 1, n, output) != n) {
            perror("fwrite()");
            return 1;
        }
        frames++;
        bytes += (unsigned long)n;
    }
    long rate = 0;
    int channels = 0, format = 0;
    mpg123_getformat(decoder, &rate, &channels, &format);
    mpg123_close(decoder);
    mpg123_delete(decoder);
    if (fclose(output)) {
        perror("fclose()");
        return 1;
    }
    fclose(input);
    printf("rate %ld frames %lu bytes %lu fnv %08lx\n", rate, frames, bytes, (unsigned long)hash);
    return 0;
}
