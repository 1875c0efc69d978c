#pragma once
// What the frame analysis says of one hop: its pitch and how sure it is.

namespace hummerlin::dsp {

struct PitchEstimate {
    float pitch = 0.0f;      // fractional MIDI note number, 0 = no pitch
    float confidence = 0.0f; // 0 .. 1, 0 when there is no pitch
};

} // namespace hummerlin::dsp
