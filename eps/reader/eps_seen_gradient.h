#pragma once

#include <cstdint>
#include <vector>

#include "eps_gradient_bands.h"

// A shading carried on past neither end of its axis or circles (or past one alone) paints only
// part of the page: Ghostscript writes that part as a clip and the gradient as a picture around
// it, black past the part. The picture is a gradient where the clip keeps it, and only there.

// Whether the picture, part of which the clip hides, is a gradient over the samples the clip
// keeps (seen: a byte a sample, rows from the top, nonzero where the clip keeps the sample's
// middle): every two side by side step by no more than a gradient's do, but along one line (where
// a later circle covers earlier ones), and their colours spread as one's do. Samples beside an unseen one
// are not judged, as the clip's edge and the picture's may part by a sample. When it is, every
// sample not judged takes the colour of the nearest judged one, so that bands reaching past the
// clip's edge stay in the colours the clip shows of them.
bool EPSSeenGradient(EPSGradient& gradient, const std::vector<uint8_t>& seen);
