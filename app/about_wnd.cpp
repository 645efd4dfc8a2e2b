// The splash screen, the About box with its scrolling credits, and the installed-scripts list.

#include "about_wnd.h"

#include <algorithm>
#include <cstring>

#include "blur_kernels.h"
#include "follow_flags.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "message_ids.h"
#include "plat_time.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_scrolling_view.h"
#include "qv_string.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"
#include "script.h"
#include "script_registry.h"
#include "view_fill.h"
#include "vorn_app.h"

namespace {

// Ours first, then every library the program links, with where it lives and its licence.
const char* const kCredits[] = {
    ".Celvane",
    "The Celvane developers",
    "",
    "Celvane stands on these libraries:",
    "",
    ".Anti-Grain Geometry",
    "www.antigrain.com",
    "Modified BSD licence",
    ".FreeType",
    "www.freetype.org",
    "Portions of this software are copyright",
    "The FreeType Project. All rights reserved.",
    ".Fontconfig",
    "www.fontconfig.org",
    "MIT licence",
    ".libjpeg-turbo",
    "libjpeg-turbo.org",
    "This software is based in part on the work",
    "of the Independent JPEG Group.",
    ".libpng",
    "www.libpng.org",
    "PNG Reference Library licence",
    ".zlib",
    "www.zlib.net",
    "zlib licence",
    ".libsndfile",
    "libsndfile.github.io",
    "GNU LGPL 2.1",
    ".FFmpeg",
    "ffmpeg.org",
    "GNU LGPL 2.1 or later",
    ".SDL",
    "www.libsdl.org",
    "zlib licence",
    ".PortAudio",
    "www.portaudio.com",
    "MIT licence",
    ".Lua",
    "www.lua.org",
    "Copyright PUC-Rio, MIT licence",
    ".Xlib",
    "www.x.org",
    "MIT licence",
};
// The size is taken from the array, so an added credit is counted without a second edit. Blank
// spacer entries count too: the table holds 43 entries, so the credits are 43 line heights tall.
constexpr int32_t kCreditCount = int32_t(sizeof kCredits / sizeof kCredits[0]);

// This can still return null when neither the slot nor gWidgetFont is set, so LineHeight and
// DrawTextAt both accept a null font. The index is not checked; the callers here pass 0, 1 or 2.
QV_Font* NormalFont(int32_t i) { return gNormalFonts[i] ? gNormalFonts[i] : gWidgetFont; }

// The 14 stands in for a missing font, so line steps and view heights are still worked out when no
// text can be drawn.
int32_t LineHeight(QV_Font* font) { return font ? font->LineHeight() : 14; }

// Callers give the top of the line, while MoveTo sets the baseline, so the ascent is added: top 50
// with an ascent of 11 puts the baseline at 61.
void DrawTextAt(QV_Graphics* g, QV_Font* font, const char* text, int32_t x, int32_t top, rgb_color color)
{
    if (!font)
        return;
    g->SetFont(font);
    g->SetColorStruct(color);
    g->MoveTo(x, top + font->Ascent());
    g->DrawText(text, 0);
}

} // namespace

namespace {
// Set when the running splash, About or welcome window was closed by its user or its timer.
bool gClosedByItself = false;
} // namespace

// Closings by click, key or timer must come through here. RunModalKeepingQuit reads the flag once
// its loop is over; a plain EndModal with MSG_OK would leave it unset and be taken for a quit of
// the whole program.
void EndShellModal(QV_Wnd* window)
{
    gClosedByItself = true;
    if (window)
        window->EndModal(true, MSG_OK);
}

void RunModalKeepingQuit(QV_Wnd* window)
{
    // Cleared before each run, because the flag is shared by all windows closed through
    // EndShellModal and would otherwise still tell of the previous one.
    gClosedByItself = false;
    // Past this call only the flag and the result are used, not window, since a quit may have
    // ended the window along with its loop.
    const int32_t result = window->RunModal();
    // A quit asked for while the window was up ends only its loop (and the window): the run
    // must still end. Taken away from outside (destroyed, or closed by the window manager), it
    // ends as cancelled, as its user's click would close it.
    if (!gClosedByItself && result != MSG_CANCEL && gApp)
        gApp->Quit();
}

int32_t CountCreditLines() { return kCreditCount; }

// An index outside the table, negative ones included, gives null rather than an empty line.
const char* CreditLine(int32_t index) { return index >= 0 && index < kCreditCount ? kCredits[index] : nullptr; }

AboutLayer::AboutLayer(int32_t seconds)
    : QV_Layer(FOLLOW_LEFT + FOLLOW_TOP)
    , fSeconds(seconds)
    , fTiming(false)
    , fElapsed(0)
    , fStartTick(0)
    , fCreditsBox { kCreditsLeft, kCreditsTop, kCreditsRight, kCreditsBottom }
    , fScroll(0)
    , fSplash(GetResourceImage("celvane6_splash"))
{
    // The layer takes the splash picture's size, and AboutWnd then sizes itself from the layer.
    // Without the picture both fall back to 400 by 470.
    ResizeTo(fSplash ? fSplash->width : 400, fSplash ? fSplash->height : 470);
    fCredits.SetCapacity(4);
    // Each line is copied into a heap string that the destructor deletes. The leading dot is kept,
    // as DrawCredits needs it to tell headings.
    for (const char* line : kCredits)
        fCredits.Append(new QV_String(line));
}

AboutLayer::~AboutLayer()
{
    // Frees the strings made in the constructor. fSplash came from GetResourceImage and is not
    // freed here.
    for (int32_t i = 0; i < fCredits.fCount; i++)
        delete static_cast<QV_String*>(fCredits.fItems[i]);
}

void AboutLayer::Activate()
{
    QV_Layer::Activate();
    // The timer's MSG_TICK arrives in HandleMessage, which drives both the scrolling and the
    // splash timeout.
    if (fWindow)
        fWindow->AddTimer(0.04f, this, MSG_TICK);
    // The countdown runs from the activation, not the construction, so time spent before the
    // window is up does not shorten the splash.
    fStartTick = PlatTickCount();
    fElapsed = 0;
    fTiming = true;
}

bool AboutLayer::Tick(uint32_t now)
{
    const int32_t a = fScroll;
    fScroll = a + 1;
    const int32_t imageHeight = fCreditsImage.Height() > 0 ? fCreditsImage.Height() : -1;
    // The scroll restarts once the last line has left the top. With 14-pixel lines and the
    // 373-pixel box, 43 * 14 + 373 = 975: at 975 the first line starts at 373 - 975 = -602 and the
    // last one ends at row 0.
    if (a - fCredits.fCount * LineHeight(NormalFont(0)) - imageHeight >= 0)
        fScroll = 0;
    if (fSeconds >= 1) {
        // The unsigned difference stays right when the tick count wraps: from 4294967000 to 704 is
        // 1000 ms, so 1.0 second.
        fElapsed = float(now - fStartTick) / 1000.0f;
        // The comparison is strict: a 3-second splash goes on at exactly 3.0 and closes on the
        // first tick after it.
        if (float(fSeconds) < fElapsed)
            return true;
    }
    return false;
}

void AboutLayer::HandleMessage(QV_Message* message)
{
    // Anything but the tick, a null message included, is left to the base class.
    if (!message || message->fWhat != MSG_TICK) {
        QV_Layer::HandleMessage(message);
        return;
    }
    // Only the About box redraws on a tick. It shows the current offset first, and Tick then
    // advances it for the next frame.
    if (fSeconds <= 0) {
        DrawCredits();
        Flush();
    }
    // Closing comes last, so nothing in this handler touches the layer after the modal loop has
    // been told to end.
    if (Tick(PlatTickCount()))
        Close();
}

void AboutLayer::Close() { EndShellModal(fWindow); }

void AboutLayer::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*) { Close(); }

// Clicks outside the window close it just as clicks inside do.
void AboutLayer::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*) { Close(); }

void AboutLayer::KeyDown(int32_t, int32_t) { Close(); }

void AboutLayer::Draw()
{
    QV_Graphics* g = GetGraphics();
    if (!g)
        return;
    g->BeginDraw();
    if (fSplash)
        g->DrawImage(fSplash, 0, 0);
    if (fSeconds <= 0) {
        QV_Font* font = NormalFont(2);
        if (font) {
            const char* version = "Version 6.0, Build 20090526";
            g->SetFont(font);
            g->SetColor(255, 255, 255, 255);
            // The left edge cancels out, leaving x = 2 in the layer's own coordinates; the
            // baseline sits 2 pixels above the bottom edge.
            g->MoveTo(fFrame.left + 2 - fFrame.left, (fFrame.bottom - fFrame.top) - 2);
            g->DrawText(version, 0);
        }
    }
    // The drawing is ended before DrawCredits, which opens and closes its own on the layer's
    // graphics.
    g->EndDraw();
    if (fSeconds <= 0) {
        fCreditsBox = QV_Rect { kCreditsLeft, kCreditsTop, kCreditsRight, kCreditsBottom };
        // The box's corners are inclusive, so its size is 380 - 20 + 1 = 361 by 450 - 78 + 1 =
        // 373. The buffer is made on the first draw and kept for later ones; a changed box needs
        // these numbers changed too.
        if (fCreditsImage.Width() != 361)
            fCreditsImage.Allocate(361, 373, 32);
        DrawCredits();
    }
}

// Builds one frame off screen: the splash as background, the text over it, a mask in the alpha
// channel, the blur, then one blend onto the layer. It does nothing for a timed splash, or for a
// tick that comes before Draw has allocated the buffer.
void AboutLayer::DrawCredits()
{
    if (fSeconds > 0 || fCreditsImage.Width() <= 0)
        return;
    QV_PixelBuffer image;
    if (fCreditsImage.GetPixelBuffer(image) != 0)
        return;
    // The splash under the box, so the fading edges show the picture.
    for (int32_t y = 0; y < image.height; y++) {
        uint8_t* row = image.pixels + y * image.rowBytes;
        const int32_t sy = kCreditsTop + y;
        for (int32_t x = 0; x < image.width; x++) {
            const int32_t sx = kCreditsLeft + x;
            uint8_t* p = row + x * 4;
            // Four bytes are copied per pixel, so only a 32-bit splash will do, and only where it
            // reaches: buffer pixel (0, 0) takes splash pixel (20, 78). Elsewhere the pixel is
            // zeroed, which also wipes the previous frame's text.
            if (fSplash && fSplash->depth == 32 && sx < fSplash->width && sy < fSplash->height)
                std::memcpy(p, fSplash->pixels + sy * fSplash->rowBytes + sx * 4, 4);
            else
                std::memset(p, 0, 4);
        }
    }
    QV_Graphics g;
    if (g.SetRaster(&image) == 0) {
        g.BeginDraw();
        const int32_t lineHeight = LineHeight(NormalFont(0));
        // At scroll 0 the first line starts just below the box, and each step lifts it by one
        // pixel.
        int32_t y = image.height - fScroll;
        for (int32_t i = 0; i < fCredits.fCount; i++) {
            const QV_String* line = static_cast<const QV_String*>(fCredits.fItems[i]);
            const char* text = line->CString();
            const bool heading = text[0] == '.';
            QV_Font* font = heading ? NormalFont(1) : NormalFont(0);
            if (heading)
                text++;
            // Lines wholly outside the box are skipped, but y still advances past them, so the
            // later lines keep their places.
            if (y + lineHeight >= 0 && y < image.height) {
                // The dark copy, one pixel right and down, goes first so that the white text lies
                // over its own shadow.
                DrawTextAt(&g, font, text, 9, y + 1, rgb_color { 64, 64, 64, 255 });
                DrawTextAt(&g, font, text, 8, y, rgb_color { 255, 255, 255, 255 });
            }
            y += lineHeight;
        }
        g.EndDraw();
    }
    for (int32_t y = 0; y < image.height; y++) {
        uint8_t* row = image.pixels + y * image.rowBytes;
        // The top and bottom 8 rows become transparent and the rest opaque: rows 8 to 364 of 373.
        // This runs after the text, replacing whatever alpha the copying and drawing left.
        const uint8_t alpha = (y >= 8 && y <= image.height - 9) ? 255 : 0;
        for (int32_t x = 0; x < image.width; x++)
            row[x * 4 + 3] = alpha;
    }
    DiscBlur(image, 8);
    if (QV_Graphics* layer = GetGraphics()) {
        layer->BeginDraw();
        layer->DrawImageAlpha(&image, float(kCreditsLeft), float(kCreditsTop), false);
        layer->EndDraw();
    }
}

AboutWnd::AboutWnd(QV_Wnd* owner, int32_t seconds)
    : QV_Wnd(kBorderlessPopup, gApp ? gApp->fName.CString() : "Celvane", false, owner, 0, 0, 399, 469)
    , fLayer(new AboutLayer(seconds))
{
    const QV_Rect frame = fLayer->Frame();
    // Frame corners are inclusive, hence the + 1; the 399 and 469 above likewise mean 400 by 470.
    ResizeTo(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    AddLayer(fLayer);
    Center();
}

int32_t ShowAbout(QV_Wnd* owner, int32_t seconds)
{
    // No new modal loop is started once the program is quitting.
    if (gApp && gApp->fQuitting)
        return MSG_OK;
    auto* window = new AboutWnd(owner, seconds);
    // A window without a handle cannot run its loop, so it is deleted here and the caller gets the
    // usual MSG_OK.
    if (!window->fHwnd) {
        delete window;
        return MSG_OK;
    }
    RunModalKeepingQuit(window);
    return MSG_OK;
}

namespace {

ScriptRegistry* Registry()
{
    Vorn* app = TheApp();
    return app ? app->fScriptRegistry : nullptr;
}

struct ScriptCounts {
    int32_t tools = 0;
    int32_t menus = 0;
};

ScriptCounts Count(ScriptRegistry* registry)
{
    ScriptCounts counts;
    if (registry) {
        counts.tools = registry->CountTools();
        counts.menus = registry->CountMenuScripts();
    }
    return counts;
}

} // namespace

AboutScriptsView::AboutScriptsView(ScriptRegistry* registry, int32_t width, int32_t height)
    : QV_View(FOLLOW_LEFT + FOLLOW_TOP)
    , fRegistry(registry)
{
    ResetSize(width, height);
}

void AboutScriptsView::Draw()
{
    // Draw has no BeginDraw of its own and relies on FillViewBounds for it; the EndDraw at the end
    // is the other half.
    QV_Graphics* g = FillViewBounds(this, WindowBackground, true);
    if (!g)
        return;
    const QV_Rect b = Bounds();
    QV_Font* f1 = gWidgetFont;
    QV_Font* f2 = gMenuFont ? gMenuFont : gWidgetFont;
    QV_Font* big = gLargeFonts[1] ? gLargeFonts[1] : f2;
    const int32_t line = LineHeight(f1);
    const int32_t band = LineHeight(big);
    // The running top of the next row. The three lambdas below capture it by reference and each
    // moves it past what it drew, so the order of calls is the layout.
    int32_t y = b.top;

    auto drawBand = [&](const char* title) {
        g->SetColorStruct(Selection);
        g->FillRect(b.left, y, b.right, y + band - 1);
        if (big) {
            const int32_t w = big->StringWidth(title);
            DrawTextAt(g, big, title, (b.left + b.right - w) / 2, y, SelectedText);
        }
        y += band;
    };
    auto drawGroup = [&](const QV_String& name) {
        const int32_t middle = y + line / 2;
        g->SetColorStruct(Selection);
        g->FillRect(b.left + 8, middle - 1, b.right - 8, middle);
        if (f2) {
            // The two added spaces widen the cleared box. A 40-pixel name with 8 pixels of spaces
            // gives a box 48 wide, and starting the text 4 pixels in leaves 4 on either side.
            QV_String label = name;
            label.Append("  ");
            const int32_t w = f2->StringWidth(label.CString());
            const int32_t x = (b.left + b.right - w) / 2;
            // Painted over the rule drawn just before, so the rule breaks around the name.
            g->SetColorStruct(WindowBackground);
            g->FillRect(x, y, x + w, y + line - 1);
            DrawTextAt(g, f2, label.CString(), x + (f2->StringWidth("  ") / 2), y, SelectedText);
        }
        y += line;
    };
    // Every script takes three lines: icon, name and version, then creator, then description. The
    // dialog's height calculation counts on that number.
    auto drawScript = [&](const Script* script, const QV_BaseImage* icon) {
        int32_t x = b.left;
        if (icon && icon->Width() > 0) {
            QV_PixelBuffer picture;
            if (icon->GetPixelBuffer(picture) == 0) {
                g->DrawImageAlpha(&picture, float(x), float(y + (line - picture.height) / 2), false);
                x += picture.width;
            }
        }
        if (f2) {
            DrawTextAt(g, f2, script->fName.CString(), x, y, Text);
            x += f2->StringWidth(script->fName.CString()) + f2->StringWidth("\t");
        }
        DrawTextAt(g, f1, script->fVersion.CString(), x + 8, y, Text);
        y += line;
        DrawTextAt(g, f1, script->fCreator.CString(), b.left + 2 * line + 2, y, Text);
        y += line;
        DrawTextAt(g, f1, script->fDescription.CString(), b.left + 2 * line + 2, y, Text);
        y += line;
    };

    drawBand(Localize("/Dialogs/AboutScripts/ToolScripts=Tool Scripts"));
    QV_String shown;
    if (fRegistry) {
        for (int32_t i = 0; i < fRegistry->CountTools(); i++) {
            ToolScript* tool = fRegistry->ToolAt(i);
            // Spacers are entries of the tool list but not scripts. They are still counted in the
            // dialog's height.
            if (!tool || tool->fSpacer)
                continue;
            // A heading is drawn when the group differs from the one before. Leading scripts with
            // an empty group get none, and a group that returns after another is headed again.
            if (tool->fGroup != shown) {
                shown = tool->fGroup;
                drawGroup(shown);
            }
            drawScript(tool, &tool->fIcon);
        }
    }
    drawBand(Localize("/Dialogs/AboutScripts/MenuScripts=Menu Scripts"));
    // Forgets the last tool group; a first submenu of the same name would otherwise get no
    // heading.
    shown = "";
    if (fRegistry) {
        for (int32_t i = 0; i < fRegistry->CountMenuScripts(); i++) {
            MenuScript* menu = fRegistry->MenuScriptAt(i);
            if (!menu)
                continue;
            if (menu->fSubmenu != shown) {
                shown = menu->fSubmenu;
                drawGroup(shown);
            }
            drawScript(menu, nullptr);
        }
    }
    g->EndDraw();
}

AboutScripts::AboutScripts(QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/AboutScripts/Title=Installed Scripts"), owner)
{
    fSettingsName = "AboutScripts";
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    auto* scroller = new QV_ScrollingView(700, 300, FOLLOW_LEFT + FOLLOW_TOP);
    ScriptRegistry* registry = Registry();
    const ScriptCounts counts = Count(registry);
    QV_Font* big = gLargeFonts[1] ? gLargeFonts[1] : gMenuFont;
    // Three lines per script, 48 more for group headings, and the two bands. With 10 tools, 5 menu
    // scripts, 14-pixel lines and 20-pixel bands: (15 + 16) * 3 * 14 + 40 = 1342.
    const int32_t height
        = (counts.tools + counts.menus + 16) * 3 * LineHeight(gWidgetFont) + 2 * LineHeight(big);
    const QV_Rect area = scroller->ContentBounds();
    auto* view = new AboutScriptsView(registry, std::max(area.right - area.left + 1, 1), height);
    // The scroller must know its content, and the clip view must hold it, before the scroll bars
    // are updated to its height.
    scroller->fContent = view;
    scroller->fClipView->AddChild(view);
    scroller->UpdateScrollBars();
    content->AddChild(scroller);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, 64, true, 3);
    content->AddChild(ok, ALIGN_RIGHT);
    AddView(content);
    // The only button serves as both default and cancel.
    fDefaultButton = ok;
    fCancelButton = ok;
}

void ShowAboutScripts(QV_Wnd* owner)
{
    auto* dialog = new AboutScripts(owner);
    dialog->DoModal();
}
