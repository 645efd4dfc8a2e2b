#pragma once

// Process (CMYK) colours as the screen shows them: through the same colour management, profile
// and intent as Ghostscript, so that a colour the reader reads itself comes in as the one
// Ghostscript's flattening of the same file gives, and as viewers show it.

// The colour of the inks c m y k (each 0 to 1; outside, held at the nearer end; not a number,
// none) as RGB, each channel 0 to 1.
void EPSProcessColour(float c, float m, float y, float k, float rgb[3]);
