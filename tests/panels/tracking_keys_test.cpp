// The main window's frame changes marking, in the timeline, the keys that a movie layer's tracking
// points make while the frame steps forward; on a window that never reaches the screen, with the
// real timeline panel.
#include <gtest/gtest.h>

#include <memory>

#include "../app/scripted_app.h"
#include "../lib_vorn/media_test_support.h"
#include "channelinfo.h"
#include "command_ids.h"
#include "imagelayer.h"
#include "main_layer.h"
#include "qv_message.h"
#include "resource_images.h"
#include "timeline_wnd.h"
#include "tracking_point.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

class TrackingKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        fWindow = std::make_unique<VornWnd>("");
        fWindow->fMainLayer = new MainLayer(fWindow.get(), 0, 0, 999, 699);
        fWindow->AddLayer(fWindow->fMainLayer);
        fWindow->NewDocument();
    }
    void TearDown() override
    {
        if (fWindow)
            fWindow->fTimelineWnd = nullptr;
        fTimeline.reset();
        fWindow.reset();
        gMissingImageWarning = fWarning;
    }
    void Send(int32_t what)
    {
        QV_Message message(what);
        fWindow->fMainLayer->HandleMessage(&message);
    }
    // The key marks of the row of that channel at a frame; 0 without such a row.
    uint8_t Mark(int32_t id, int32_t frame) const
    {
        for (int32_t row = 0; row < fTimeline->fRowCount; row++) {
            if (fTimeline->fRows[row].fID == id && frame < fTimeline->FrameTableLength())
                return fTimeline->fTables[row].marks[size_t(frame)];
        }
        return 0;
    }

    ScriptedApp fScripts;
    std::unique_ptr<VornWnd> fWindow;
    std::unique_ptr<TimelineWnd> fTimeline;
    void (*fWarning)(const char*) = nullptr;
};

} // namespace

// Each step forward tracks the points one movie frame on and keys them there: the timeline marks
// that key in the tracking row at once, and in the selected points' row for a selected point.
// A step back tracks nothing and marks nothing.
TEST_F(TrackingKeysTest, SteppingForwardMarksTheKeysTheTrackingPointsMake)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string movie = folder.Path("clip.mov");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=s=64x48:r=24:d=1 -c:v png '" + movie + "'"));
    VornDoc* doc = fWindow->fDocument;
    ASSERT_NE(doc, nullptr);
    doc->SetFps(24);
    doc->SetCurFrame(1);
    auto* image = new ImageLayer;
    doc->AddLayer(image);
    ASSERT_TRUE(image->SetSourceImage(movie.c_str()));
    image->LoadMedia(32);
    ASSERT_TRUE(image->IsMovieLayer());
    doc->SetSelLayer(image);
    TrackingPoint* plain = image->AddTrackingPoint(1, 20, 20);
    TrackingPoint* chosen = image->AddTrackingPoint(1, 40, 30);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(chosen, nullptr);
    chosen->fSelected = true;
    fTimeline = std::make_unique<TimelineWnd>(fWindow.get(), doc);
    fWindow->fTimelineWnd = fTimeline.get();
    for (int32_t frame = 2; frame <= 4; frame++) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Mark(CHANNEL_TRACKING_POINT, frame), 0);
        Send(CMD_STEP_FORWARD);
        ASSERT_EQ(doc->CurFrame(), frame);
        Send(MSG_FRAME_CHANGED);
        ASSERT_EQ(plain->fLastTrackedFrame, image->CurFrame());
        EXPECT_TRUE(Mark(CHANNEL_TRACKING_POINT, frame) & KEY_MARK);
        EXPECT_TRUE(Mark(CHANNEL_TRACKING_POINT_SEL, frame) & KEY_MARK);
    }
    // Back one frame: no point tracks there, and the marks stay as they are.
    fTimeline->fTables[0].marks[1] |= KEY_SELECTED;
    Send(CMD_STEP_BACK);
    Send(MSG_FRAME_CHANGED);
    EXPECT_EQ(doc->CurFrame(), 3);
    EXPECT_TRUE(fTimeline->fTables[0].marks[1] & KEY_SELECTED);
}
