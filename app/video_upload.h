#pragma once

#include <cstdint>

#include "qv_baseimage.h"
#include "qv_dialog.h"
#include "qv_path.h"
#include "qv_pixelbuffer.h"

class VornWnd;

// The upload dialog's Change Movie button.
constexpr int32_t kChangeUploadMovie = 9201;

// Shows the movie "PreviousExportedMovie" names before it is uploaded: its file name and, when
// the movie opens, one frame a quarter of the way in. Change Movie forgets the movie and ends the
// dialog as Cancel, with *changeMovie set so that the caller asks for another one.
class VideoUploadDlog : public QV_Dialog {
public:
    VideoUploadDlog(QV_Wnd* owner, bool* changeMovie);
    ~VideoUploadDlog() override;
    void HandleMessage(QV_Message* message) override;

    // The frame shown; empty when the movie did not open.
    QV_BaseImage fFrame;
    QV_PixelBuffer fFrameBuffer;

private:
    bool LoadFrame(const char* movie);
    bool* fChangeMovie;
};

// File > Upload To YouTube (the command and the movie chooser's completion, with its path): the
// movie, the dialog, the account, then the uploader.
void RunVideoUpload(VornWnd* window, const char* path);

// Where the installation puts its uploader: "Video Uploader/video_upload" in the application
// folder.
QV_Path VideoUploaderPath();
// Starts the uploader with the service name, the user name, the movie and its title (the movie's
// base name) as arguments, and the password as one line on its standard input, where no other
// user of the machine can read it. 0, or the system's error number when it could not be started.
int StartVideoUploader(const char* user, const char* password, const char* movie);
