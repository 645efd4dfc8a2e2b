/*
 * Checks that threads asking GetResourceImage for the same missing name at once all get one shared
 * placeholder, with and without a QV_App. The fixture swaps the global warning callback for a
 * counter while a test runs. Each test gathers the pointers of all threads in a table and compares
 * its rows after joining them.
 */
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qv_app.h"
#include "qv_pixelbuffer.h"
#include "resource_images.h"

namespace {

constexpr int kThreads = 16;

// Render threads ask for the same missing pictures at once; each asks for several names, so that
// the table grows while the others look names up. Returns what every thread got, by name.
std::vector<std::vector<QV_PixelBuffer*>> LookUpTogether(int names)
{
    std::vector<std::vector<QV_PixelBuffer*>> got(kThreads, std::vector<QV_PixelBuffer*>(size_t(names)));
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spins until all 16 threads have started, so that their lookups overlap.
            while (ready.load() < kThreads) { }
            for (int n = 0; n < names; n++) {
                // The start shifts with the thread: with 12 names, thread 3 asks for 3 to 11, then
                // 0 to 2.
                const std::string name = "no_such_picture_" + std::to_string((n + t) % names);
                // Needs no lock: each thread writes only its own row, sized beforehand.
                got[size_t(t)][size_t((n + t) % names)] = GetResourceImage(name.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return got;
}

void ExpectOnePlaceholderPerName(const std::vector<std::vector<QV_PixelBuffer*>>& got)
{
    for (const auto& thread : got) {
        for (size_t n = 0; n < thread.size(); n++) {
            ASSERT_NE(thread[n], nullptr);
            EXPECT_EQ(thread[n], got[0][n]) << n;
            EXPECT_EQ(thread[n]->width, 32);
        }
    }
}

class QuietMissingImages : public ::testing::Test {
protected:
    QuietMissingImages()
        : fWarning(gMissingImageWarning)
    {
        // A plain function pointer allows no captures, so the counter is static.
        gMissingImageWarning = [](const char*) { gWarnings.fetch_add(1); };
        gWarnings = 0;
    }
    ~QuietMissingImages() override { gMissingImageWarning = fWarning; }

    static std::atomic<int> gWarnings;

private:
    void (*fWarning)(const char*);
};

std::atomic<int> QuietMissingImages::gWarnings { 0 };

TEST_F(QuietMissingImages, ThreadsWithoutAnApplicationShareOnePlaceholder)
{
    ASSERT_EQ(gApp, nullptr);
    const auto got = LookUpTogether(1);
    ExpectOnePlaceholderPerName(got);
}

TEST_F(QuietMissingImages, TheApplicationsTableGrowsSafelyUnderManyThreads)
{
    QV_App app;
    ASSERT_EQ(gApp, &app);
    const auto got = LookUpTogether(12);
    ExpectOnePlaceholderPerName(got);
    // Each name was loaded, and warned about, once.
    EXPECT_EQ(gWarnings.load(), 12);
    // One placeholder shared by all names would pass the per-name comparison above.
    EXPECT_NE(got[0][0], got[0][1]);
}

} // namespace
