// The user settings at start-up and at quitting, with and without a 1 MB upload password: what
// the program does with the file before its event loop (reading it, applying the preferences,
// unscrambling the upload texts) and after it (scrambling them, writing the file). A password
// that long should cost no more than its bytes, and a file of many entries no more than its
// entries (BM_SettingsOfManyEntries: 100,000 and 1,000,000 short ones, as scripts' preferences
// pile up, read at start and written at quitting), even when the names were chosen to share the
// slots of a plain hash (BM_SettingsOfCollidingNames: 40,000 of them).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app_prefs.h"
#include "qv_message.h"
#include "../tests/support/colliding_names.h"

namespace {

std::string SettingsFile(int64_t passwordBytes)
{
    const std::string path = (std::filesystem::temp_directory_path()
        / ("celvane_bench_settings_" + std::to_string(passwordBytes) + ".txt")).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "\"VornVersion\"\t\"20090526\"\n\"WelcomeScreen\"\t\"FALSE\"\n\"YTU\"\t\"JRLO\"\n";
    if (passwordBytes > 0)
        out << "\"YTP\"\t\"" << std::string(size_t(passwordBytes), 'k') << "\"\n";
    return path;
}

void BM_SettingsAtStart(benchmark::State& state)
{
    const std::string path = SettingsFile(state.range(0));
    for (auto _ : state) {
        QV_Message settings;
        settings.ReadFile(path.c_str());
        ReadPreferences(settings);
        benchmark::DoNotOptimize(gPrefs.ytp.Length());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SettingsAtStart)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsAtQuit(benchmark::State& state)
{
    const std::string path = SettingsFile(0);
    gPrefs.ytp = std::string(size_t(state.range(0)), 'k').c_str();
    for (auto _ : state) {
        QV_Message settings;
        WritePreferences(settings);
        benchmark::DoNotOptimize(settings.WriteFile(path.c_str(), nullptr, true));
    }
    gPrefs.ytp = "";
    std::filesystem::remove(path);
}
BENCHMARK(BM_SettingsAtQuit)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Entries of about 14 bytes each: 100,000 of them make a file of 1.4 MB.
std::string ManyEntriesFile(int64_t entries)
{
    const std::string path = (std::filesystem::temp_directory_path()
        / ("celvane_bench_settings_entries_" + std::to_string(entries) + ".txt"))
                                 .string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "\"VornVersion\"\t\"20090526\"\n\"WelcomeScreen\"\t\"FALSE\"\n";
    for (int64_t i = 0; i < entries; i++)
        out << "\"k" << i << "\"\t\"v\"\n";
    return path;
}

void BM_SettingsOfManyEntries(benchmark::State& state)
{
    const std::string path = ManyEntriesFile(state.range(0));
    const std::string written = path + ".out";
    for (auto _ : state) {
        QV_Message settings;
        settings.ReadFile(path.c_str());
        ReadPreferences(settings);
        WritePreferences(settings);
        benchmark::DoNotOptimize(settings.WriteFile(written.c_str(), nullptr, true));
    }
    std::filesystem::remove(path);
    std::filesystem::remove(written);
}
BENCHMARK(BM_SettingsOfManyEntries)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_SettingsOfCollidingNames(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path()
        / ("celvane_bench_settings_colliding_" + std::to_string(state.range(0)) + ".txt"))
                                 .string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& name : colliding_names::CollidingNames(size_t(state.range(0))))
            out << "\"" << name << "\"\t\"v\"\n";
    }
    for (auto _ : state) {
        QV_Message settings;
        settings.ReadFile(path.c_str());
        benchmark::DoNotOptimize(settings.Count());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SettingsOfCollidingNames)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
