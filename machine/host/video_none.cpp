// MACHINE_VIDEO=none: headless, frames are not even copied.
#include "machine/host/video_backends.h"

namespace machine {

namespace {

class NoVideo final : public VideoOutput {
public:
    bool wants_frame() override { return false; }
    bool show(VideoFrame&, std::string&) override { return true; }
    bool finish(std::string&) override { return true; }
};

} // namespace

std::unique_ptr<VideoOutput> make_none_output() { return std::make_unique<NoVideo>(); }

} // namespace machine
