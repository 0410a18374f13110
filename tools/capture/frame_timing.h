// When each captured frame was on screen, and the constant-rate video made
// of them: output frame k (at k / fps) shows the last frame completed by
// then, so a picture that stayed up while the program worked is repeated.
#pragma once

#include <string>
#include <vector>

namespace capture {

struct TimedFrame {
    std::string file; // e.g. "000012.png"
    double time_s;    // machine time at which the program completed it
};

// A MACHINE_FRAMELOG file: one machine time per line. False with `error` on a
// line that is not a number or a time that goes backwards.
bool read_frame_log(const std::string& path, std::vector<double>& times, std::string& error);
// A PNG capture's frames.txt: "NNNNNN.png SECONDS" per line, same checks.
bool read_frame_list(const std::string& path, std::vector<TimedFrame>& frames, std::string& error);

// For each of the round(end_s * fps) output frames, the index of the frame it
// shows, or -1 before the first frame (the screen is black then).
std::vector<int> constant_rate_schedule(const std::vector<TimedFrame>& frames, double fps, double end_s);

// The closing picture of a run whose key came at `key_s`: the last frame,
// when no frame followed it during the second half of the run (the program
// sat waiting for the key, or had ended). -1 when frames came until late:
// the show may still have been playing at the key.
double closing_picture_time(const std::vector<double>& times, double key_s);

} // namespace capture
