// File > Upload To YouTube: the movie exported last (or one chosen) goes to the installation's
// uploader program, with the account of the preferences.
#include "video_upload.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "app_folders.h"
#include "app_prefs.h"
#include "command_ids.h"
#include "file_dialogs.h"
#include "plat_files.h"
#include "plat_spawn.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_graphics.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_movie_reader.h"
#include "qv_static_picture.h"
#include "qv_static_text.h"
#include "vorn_wnd.h"

namespace {

// The frame is shown at most this size, so that a large movie's dialog still fits the screen.
constexpr int32_t kMaxFrameWidth = 480;
// LoadFrame scales both sides by one factor, so the shape of the movie is kept and often just one
// of the two limits is reached.
constexpr int32_t kMaxFrameHeight = 360;

// The preferences tab of the upload account.
constexpr int32_t kVideoUploadsTab = 1;

// RunVideoUpload asks this twice, before and after sending the user to the preferences, so details
// entered there count for the same upload. One empty field is enough to make the account
// incomplete.
bool AccountComplete()
{
    return !gPrefs.ytu.IsEmpty() && !gPrefs.ytp.IsEmpty();
}

// Warns that the account is missing and opens the preferences on its tab.
void AskForAccount(VornWnd* window)
{
    Alert(window, ALERT_WARNING,
        Localize("/Windows/Main/NoYouTubeAccount1=You have not yet entered your YouTube account details."),
        Localize("/Windows/Main/NoYouTubeAccount2=Before trying to upload, be sure to set up your YouTube account."),
        nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
    // The request is handed straight to the window instead of being posted, so the window has
    // dealt with it before AskForAccount returns and the account is tested again.
    QV_Message request(CMD_PREFERENCES);
    request.AddInt("ActivateTab", kVideoUploadsTab);
    window->HandleMessage(&request);
}

// Why the uploader did not start, as a clause after its path.
std::string WhyNotStarted(const std::string& path, int error)
{
    // A problem found with the file itself goes before the error number; the number is looked at
    // only when the file raises no complaint.
    const std::string problem = PlatRegularFileProblem(path);
    if (!problem.empty())
        return PlatProblemReason(problem, path, "a program");
    if (error == EACCES || error == EPERM)
        return "you are not allowed to run it";
    if (error == ENOEXEC)
        return "it is not a program this system can run";
    // Any other number, such as ENOMEM, ends here.
    return "the system could not start it";
}

// Starts the uploader for the remembered movie and tells the user how that went. An error of 0
// means only that the program was launched, so the closing alert speaks of an upload in progress,
// not of a finished one.
void Upload(VornWnd* window)
{
    // Needed for the alert's text alone; StartVideoUploader takes its path from the same function,
    // so the message names the program that was tried.
    const QV_String uploader = VideoUploaderPath();
    const int error = StartVideoUploader(
        gPrefs.ytu.CString(), gPrefs.ytp.CString(), gPrefs.previousExportedMovie.CString());
    if (error != 0) {
        Alert(window, ALERT_WARNING,
            Localize("/Windows/Main/UploaderNotStarted=The video uploader could not be started:"),
            (std::string(uploader.CString()) + ": " + WhyNotStarted(uploader.CString(), error) + ".").c_str(),
            nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    Alert(window, ALERT_INFO, Localize("/Windows/Main/YouTubeUploadInProgress1=Video upload in progress."),
        Localize("/Windows/Main/YouTubeUploadInProgress2=You will be informed when upload is complete."), nullptr,
        Localize("/Strings/OK=OK"), nullptr, nullptr);
}

} // namespace

// Builds the whole dialog from the remembered movie, so that preference must be filled before.
// changeMovie is borrowed and has to outlive the dialog.
VideoUploadDlog::VideoUploadDlog(QV_Wnd* owner, bool* changeMovie)
    : QV_Dialog(Localize("/Dialogs/VideoUploadDlog/Title=Video Upload"), owner)
    , fFrameBuffer {}
    , fChangeMovie(changeMovie)
{
    fSettingsName = "VideoUploadDlog";
    const QV_String movie = gPrefs.previousExportedMovie;
    auto* content = new QV_LayoutView(true, 8, 8, 8);
    content->AddChild(new QV_StaticText(Localize(
                          "/Dialogs/VideoUploadDlog/TheFollowingVideoWillBeUploaded=The following video will be uploaded:")),
        ALIGN_LEFT);
    content->AddChild(new QV_StaticText(QV_Path(movie.CString()).FileName().CString()), ALIGN_LEFT);
    // The picture is given the address of a member, so the pixels it shows stay in place while the
    // dialog exists. When no frame can be made, the dialog simply goes without a picture.
    if (LoadFrame(movie.CString()))
        content->AddChild(new QV_StaticPicture(&fFrameBuffer, nullptr), ALIGN_CENTER);
    content->PushH(ALIGN_RIGHT, 8);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, 64, true, 3);
    auto* cancel = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, 64, false, 3);
    content->AddChild(ok);
    content->AddChild(cancel);
    content->AddChild(
        new QV_Button(Localize("/Dialogs/VideoUploadDlog/ChangeMovie=Change Movie"), kChangeUploadMovie, 64, false, 3));
    content->Pop();
    fDefaultButton = ok;
    fCancelButton = cancel;
    AddView(content);
}

VideoUploadDlog::~VideoUploadDlog() = default;

// Decodes one frame at full size, then draws it reduced into fFrame, whose pixels fFrameBuffer
// describes. False at any step means the caller must not show fFrameBuffer.
bool VideoUploadDlog::LoadFrame(const char* movie)
{
    QV_MovieReader reader;
    if (!reader.Open(movie) || reader.Width() <= 0 || reader.Height() <= 0)
        return false;
    QV_BaseImage whole;
    QV_PixelBuffer wholeBuffer {};
    if (whole.Allocate(reader.Width(), reader.Height(), 32) != 0 || whole.GetPixelBuffer(wholeBuffer) != 0)
        return false;
    // Whole-number division: 100 frames give frame 25, and a movie of 3 frames gives frame 0.
    reader.GetFrame(wholeBuffer, reader.FrameCount() / 4);
    reader.Close();
    // Sets the fourth byte of each 32-bit pixel to 255, whatever the reader left there. Rows are
    // stepped by rowBytes, which may be more than width * 4.
    for (int32_t y = 0; y < wholeBuffer.height; y++) {
        for (int32_t x = 0; x < wholeBuffer.width; x++)
            wholeBuffer.pixels[y * wholeBuffer.rowBytes + x * 4 + 3] = 255;
    }
    // The 1.0 keeps small movies at their own size. A 1920 x 1080 movie gets min(1, 0.25, 0.333) =
    // 0.25 and is shown at 480 x 270.
    const float scale = std::min({ 1.0f, float(kMaxFrameWidth) / float(wholeBuffer.width),
        float(kMaxFrameHeight) / float(wholeBuffer.height) });
    // Rounded to the nearest pixel and never below 1: a 2000 x 2 movie has scale 0.24, and its
    // height of 0.48 would otherwise become 0.
    const int32_t width = std::max(1, int32_t(float(wholeBuffer.width) * scale + 0.5f));
    const int32_t height = std::max(1, int32_t(float(wholeBuffer.height) * scale + 0.5f));
    if (fFrame.Allocate(width, height, 32) != 0 || fFrame.GetPixelBuffer(fFrameBuffer) != 0)
        return false;
    QV_Graphics g;
    if (g.SetRaster(&fFrameBuffer) != 0)
        return false;
    g.BeginDraw();
    g.DrawImageScaled(&wholeBuffer, 0, 0, float(width), float(height));
    g.EndDraw();
    return true;
}

void VideoUploadDlog::HandleMessage(QV_Message* message)
{
    // The preference is emptied and stored before the dialog ends, so the next RunVideoUpload
    // finds no movie and opens the chooser. If that chooser is cancelled, no movie is remembered.
    if (message && message->fWhat == kChangeUploadMovie) {
        gPrefs.previousExportedMovie = "";
        KeepPreferences();
        if (fChangeMovie)
            *fChangeMovie = true;
        QV_Message cancel(MSG_CANCEL);
        QV_Dialog::HandleMessage(&cancel);
        return;
    }
    QV_Dialog::HandleMessage(message);
}

// A null path means the movie already remembered. With neither, the chooser opens and this call
// ends; the choice comes back as CMD_UPLOAD_VIDEO with a path.
void RunVideoUpload(VornWnd* window, const char* path)
{
    if (!window)
        return;
    if (path) {
        gPrefs.previousExportedMovie = path;
        KeepPreferences();
    }
    if (gPrefs.previousExportedMovie.IsEmpty()) {
        RunOpenFileDialog(Localize("/Windows/Main/SelectMovie=Select Movie"), window, window, CMD_UPLOAD_VIDEO,
            "Movie Files", "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg");
        return;
    }
    bool changeMovie = false;
    // The flag lives in this function, so it can be read after DoModal without touching the
    // dialog.
    const int32_t answer = (new VideoUploadDlog(window, &changeMovie))->DoModal();
    if (changeMovie) {
        // Asks for another movie; choosing one runs the upload again with it.
        RunVideoUpload(window, nullptr);
        return;
    }
    if (answer != MSG_OK || gPrefs.previousExportedMovie.IsEmpty())
        return;
    // Two separate tests rather than an else: the upload goes on when the account has been
    // completed meanwhile, and ends quietly when it has not.
    if (!AccountComplete())
        AskForAccount(window);
    if (AccountComplete())
        Upload(window);
}

QV_Path VideoUploaderPath()
{
    QV_Path path = AppFolder();
    path.Append("Video Uploader");
    path.Append("video_upload");
    return path;
}

// Null arguments are turned into empty strings first, because a std::string must not be built from
// a null pointer.
int StartVideoUploader(const char* user, const char* password, const char* movie)
{
    const QV_Path moviePath(movie ? movie : "");
    const std::vector<std::string> args = { VideoUploaderPath().CString(), "YouTube", user ? user : "",
        moviePath.CString(), moviePath.BaseName().CString() };
    return PlatLaunchProgram(args, std::string(password ? password : "") + "\n");
}
