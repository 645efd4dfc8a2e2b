#pragma once

#include <cstdint>

#include "qv_string.h"

// How a timecode is written, wherever a frame or a second is shown as one (the frame fields, the
// timeline's seconds): hours, minutes, seconds and frames, two digits at least each, separated
// by colons. A time before 0 takes one minus before the whole ("-00:00:01:05"): a sign inside it
// ("00:00:-1:19") reads as nothing a person expects. Any thread.
//
// seconds and frames are the time's size, counted from 0; before0 says which side of 0 it lies.
QV_String TimecodeText(bool before0, int64_t seconds, int64_t frames);
