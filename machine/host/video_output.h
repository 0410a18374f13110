// Where the video card's pictures go on the host: a window, PNG files, a PPM
// stream, or nowhere (MACHINE_VIDEO = window, png:DIR, ppm:FILE, none). The card hands over a copy
// of each completed frame on the program thread; an output never touches
// video memory.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "machine/config.h"
#include "machine/video/video_frame.h"

namespace machine {

class VideoOutput {
public:
    virtual ~VideoOutput() = default;

    // Program thread, at each completed frame: whether show() takes this one
    // (a window takes at most one per refresh, a capture takes every frame).
    virtual bool wants_frame() = 0;
    // Program thread. False once the output has failed; `error` says why. An
    // output that keeps the picture may take it by swapping, leaving in
    // `frame` an earlier picture for the card to overwrite.
    virtual bool show(VideoFrame& frame, std::string& error) = 0;
    // At exit: write what is pending, close the window. False when something
    // could not be written. Later calls do nothing.
    virtual bool finish(std::string& error) = 0;
};

// The output `setting` names. `key_pressed` is called (from any thread) with
// the key's character for a key press in the window, and with Escape when the
// window is closed. With `pace_program` (the real clock) a window lets the
// program wait in show() for the refresh that takes its previous frame. Null
// with `error` naming MACHINE_VIDEO when the output cannot be opened.
std::unique_ptr<VideoOutput> make_video_output(const VideoSetting& setting, std::function<void(uint8_t)> key_pressed,
                                               std::string& error, bool pace_program = false);

} // namespace machine
