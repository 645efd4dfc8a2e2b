#pragma once
// What kind of file a path names, told by the lower-cased text after its last '.': documents,
// pictures (the image formats' own extensions), movies and sounds.

#include "qv_string.h"

// The MIME type of the path's extension; unknown or missing extensions give
// "application/octet-stream". A null path counts as having no extension.
const char* MimeTypeForPath(const char* path);
QV_String MimeTypeOf(const char* path);
QV_String MimeTypeOf(const QV_String& path);
// The part of the MIME type before the '/': "image", "video", "audio", "text" or "application".
QV_String MediaTypeOf(const char* path);
QV_String MediaTypeOf(const QV_String& path);

// Whether the path's extension names a movie kind that none of the movie readers opens (Matroska,
// WebM, Windows Media and the like), so that such a file is not taken for a picture.
bool IsUnreadMovieKind(const char* path);
// The extensions of the movie kinds that are read, as ".mov, .qt, ... and .avi".
QV_String ReadMovieExtensions();
