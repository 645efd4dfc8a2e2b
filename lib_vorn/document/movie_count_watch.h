#pragma once

// The editor's watch over the movies of its document whose pictures are counted on a thread of
// their own, so that the window keeps answering while a long movie is gone through. A document
// the editor shows holds one; any other (a copy an export renders, a tool's) counts its movies
// where they are opened, as does the editor's own when it is drawn off the interface thread.
struct MovieCountWatch {
    // Called from the counting thread as the count starts and as it ends: it must only post.
    void (*woken)(void* context) = nullptr;
    // Called on the interface thread once a count has started, so that the editor follows it.
    void (*started)(void* context) = nullptr;
    void* context = nullptr;
};
