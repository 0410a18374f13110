// The video family joins the machine at boot: the card, its BIOS on int 10h,
// and the host output that MACHINE_VIDEO names, fed a copy of the screen at
// every completed frame (on the program thread) and closed at DOS exit.
#pragma once

#include <memory>

#include "machine/host/video_output.h"
#include "machine/video/video_bios.h"
#include "machine/video/video_card.h"

namespace machine {

class Machine;

class VideoSystem {
public:
    // Stops with a message naming MACHINE_VIDEO when the output cannot be opened.
    explicit VideoSystem(Machine& machine);
    ~VideoSystem();
    VideoSystem(const VideoSystem&) = delete;
    VideoSystem& operator=(const VideoSystem&) = delete;

    VideoCard& card() { return card_; }
    VideoBios& bios() { return bios_; }
    VesaBios& vesa() { return bios_.vesa(); }

    // The program completed a frame: hand the screen to the output.
    void frame_completed();
    // DOS exit: finish the output (pending PNG files, the window).
    void finish();

private:
    Machine& machine_;
    VideoCard card_;
    VideoBios bios_;
    std::unique_ptr<VideoOutput> output_;
    VideoFrame frame_;
};

// Called by the machine at boot.
void install_video(Machine& machine);

// The video system of `machine`, null before install_video.
VideoSystem* installed_video(Machine& machine);

} // namespace machine
