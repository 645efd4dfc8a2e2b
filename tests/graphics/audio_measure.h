#pragma once
// ffmpeg's audio filters as the judge of the sound in a file our code wrote or read.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A value an ffmpeg audio filter reports for a file's first audio stream ("mean_volume" of
// volumedetect, "Zero crossings rate" of astats: its first channel's); NaN when there is no audio
// stream to measure.
inline double AudioMeasure(const std::string& path, const char* filter, const char* key)
{
    const std::string command =
        "ffmpeg -nostdin -v info -i '" + path + "' -map 0:a:0 -af " + filter + " -f null - 2>&1";
    const std::string label = std::string(key) + ":";
    double value = std::nan("");
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe)) {
            const char* at = std::strstr(buffer, label.c_str());
            if (at && std::isnan(value))
                value = std::atof(at + label.size());
        }
        pclose(pipe);
    }
    return value;
}

// The frames ffmpeg decodes of a file's first audio stream, passing over what it cannot decode;
// NaN when there is no audio stream.
inline double DecodedFrames(const std::string& path)
{
    return AudioMeasure(path, "astats=measure_overall=Number_of_samples:measure_perchannel=none", "Number of samples");
}
