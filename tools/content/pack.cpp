// The table of pack pieces and the thread pool that makes them.
#include "pack.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <stdexcept>
#include <thread>

#include "bmp.h"
#include "mp3.h"
#include "music.h"
#include "pictures.h"
#include "scenes.h"
#include "textures.h"
#include "vmode.h"

namespace content {
namespace {

using Bytes = std::vector<uint8_t>;

// One piece of work: the files it makes, in order.
struct Piece {
    // Must match the order of the files that `make` returns. make_pack compares the counts but
    // cannot notice a swap.
    std::vector<std::string> names;
    // Runs on whichever thread claims the piece, so it must not depend on another piece having
    // run.
    std::function<std::vector<Bytes>()> make;
};

// Peak level of the soundtracks' PCM: the decoded MP3 may overshoot its
// input by a little, so leave headroom below full scale.
constexpr float mp3_peak = 0.84f;

Piece bmp_piece(const char* name, Picture (*make)())
{
    // Only the function pointer is captured; the picture is drawn and encoded when `make` is
    // called.
    return {{name}, [make] { return std::vector<Bytes>{encode_bmp(make())}; }};
}

// Slow pieces first, so that a pool of threads finishes them early.
std::vector<Piece> pieces()
{
    // This order is also the order of the finished pack. Building the list is cheap, because the
    // work waits inside the lambdas.
    return {
        {{"song1.mp3"}, [] { return std::vector<Bytes>{encode_mp3(to_pcm16(render_song1(), mp3_peak), 192)}; }},
        {{"thx.mp3"}, [] { return std::vector<Bytes>{encode_mp3(to_pcm16(render_thx(), mp3_peak), 192)}; }},
        {{"chapel3.32d", "chapel3.tja"}, [] { return encode_scene(make_chapel()); }},
        {{"roa.32d", "roa.tja"}, [] { return encode_scene(make_road()); }},
        {{"boxworld.32d", "boxworld.tja"}, [] { return encode_scene(make_boxworld()); }},
        {{"yoman.32d", "yoman.tja"}, [] { return encode_scene(make_yoman()); }},
        bmp_piece("ashwood.bmp", make_ashwood),
        bmp_piece("brume4.bmp", make_brume4),
        bmp_piece("plinta.bmp", make_plinta),
        bmp_piece("brume5.bmp", make_brume5),
        bmp_piece("text01.bmp", make_text01),
        bmp_piece("kirke.bmp", make_kirke),
        bmp_piece("bah.bmp", make_bah),
        bmp_piece("glyph32.bmp", make_glyph32),
        bmp_piece("splash1.bmp", make_splash1),
        bmp_piece("credx32.bmp", make_credx32),
        bmp_piece("doctor.bmp", make_doctor),
        bmp_piece("endlogo.bmp", make_endlogo),
        bmp_piece("thx1.bmp", make_thx1),
        bmp_piece("thx2.bmp", make_thx2),
        bmp_piece("flue.bmp", make_flue),
        bmp_piece("frame32.bmp", make_frame32),
        bmp_piece("flare2.bmp", make_flare2),
        bmp_piece("flare32.bmp", make_flare32),
        bmp_piece("flare.bmp", make_flare),
        {{"vmode.cfg"}, [] { return std::vector<Bytes>{encode_vmode(show_mode)}; }},
    };
}

} // namespace

std::vector<std::string> pack_file_names()
{
    std::vector<std::string> names;
    // Reads the names without calling `make`, so nothing is rendered here.
    for (const Piece& piece : pieces())
        names.insert(names.end(), piece.names.begin(), piece.names.end());
    return names;
}

std::vector<PackFile> make_pack(unsigned threads)
{
    const std::vector<Piece> list = pieces();
    // One slot per piece, sized before the threads start. Each worker writes only to the slots it
    // has claimed, so no lock is needed.
    std::vector<std::vector<Bytes>> results(list.size());
    std::vector<std::exception_ptr> errors(list.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands out each index once. A worker stops at its first index past
        // the end.
        for (size_t i = next++; i < list.size(); i = next++) {
            try {
                results[i] = list[i].make();
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // for the calling thread, and the other pieces still run.
                errors[i] = std::current_exception();
            }
        }
    };
    std::vector<std::jthread> pool;
    // Counts from 1 because the calling thread works too: 4 threads means 3 in the pool, and 0 is
    // treated as 1.
    for (unsigned t = 1; t < std::max(threads, 1u); t++)
        pool.emplace_back(worker);
    worker();
    // Destroying a jthread joins it. This has to come before the results and errors are read.
    pool.clear();

    std::vector<PackFile> files;
    for (size_t i = 0; i < list.size(); i++) {
        // Checked in list order, so when several pieces fail, the first in the list is reported,
        // not the first to fail in time.
        if (errors[i])
            std::rethrow_exception(errors[i]);
        // Guards the names[k] lookup below against a piece that returns too many files.
        if (results[i].size() != list[i].names.size())
            throw std::runtime_error("piece " + list[i].names.front() + " made the wrong number of files");
        for (size_t k = 0; k < results[i].size(); k++)
            files.push_back({list[i].names[k], std::move(results[i][k])});
    }
    return files;
}

} // namespace content
