/*
 * Turns the tracking points of a movie layer into animation keys on the document's selected layer
 * or on its first selected bone. The dialog collects the movie layers next to the selected one,
 * fills its point popups from the chosen movie, and packs the controls into a
 * MotionTrackingChoice. ApplyMotionTracking resolves that choice into points, prepares undo, and
 * hands over to TrackLayer or TrackBone. Both walk the keys of one leading point and shift each
 * frame by the timing offsets of the two layers. The movie popup has to be filled before the point
 * popups, since these are rebuilt from the movie picked there.
 */
#include "motion_tracking_dlog.h"

#include <algorithm>
#include <cmath>

#include "bonelayer.h"
#include "command_ids.h"
#include "console_sink.h"
#include "dialog_ids.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "main_layer.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_static_text.h"
#include "tracking_point.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// The popup keeps its menu; a replaced one is the caller's.
void ReplaceMenu(QV_PopupMenu* popup, QV_Menu* menu)
{
    // The new menu goes in before the old one is deleted, so the popup does not point at a deleted
    // menu in between. Passing the menu the popup already has deletes nothing.
    QV_Menu* old = popup->Menu();
    popup->SetMenu(menu);
    if (old != menu)
        delete old;
}

// These limits also bound the message ranges that HandleMessage and Choice accept, so an item
// added past them would not be recognised when picked.
constexpr int32_t kMaxPointItems = 40;
constexpr int32_t kMaxMovieItems = 50;

bool Trackable(VornLayer* layer)
{
    // The type test has to come first: the cast below is valid only for an image layer.
    if (!layer || layer->LayerType() != LT_IMAGE)
        return false;
    auto* image = static_cast<ImageLayer*>(layer);
    return image->IsMovieLayer() && image->CountTrackingPoints() > 0;
}

TrackingPoint* PointAt(ImageLayer* movie, int32_t index)
{
    // A negative index is the normal way to say "no point" and passes silently, while one past the
    // end is reported. Both give null.
    if (index < 0)
        return nullptr;
    if (index >= movie->CountTrackingPoints()) {
        PrintOutOfRange("ImageLayer:GetTrackingPoint");
        return nullptr;
    }
    return movie->GetTrackingPoint(index);
}

QV_Vector2 Difference(const QV_Vector2& a, const QV_Vector2& b)
{
    return QV_Vector2 { a.x - b.x, a.y - b.y };
}

float Length(const QV_Vector2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The point's picture position in the movie layer's own space at that document frame.
QV_Vector2 MovieSpace(ImageLayer* movie, const QV_Vector2& picture, int32_t frame, VornDoc* document)
{
    // Two steps: picture to layer coordinates, then out through the layer's transform at that
    // frame. TrackBone's inverted matrix starts from the resulting space.
    QV_Vector2 p = picture;
    movie->ImageToLayer(picture, p);
    QV_Matrix m;
    movie->GetLayerTransform(frame, m, document);
    m.Transform(p);
    return p;
}

// The tracked frames of the driving point: keys of its position from its start frame through
// its last tracked frame.
template <class Visit> void ForTrackedKeys(TrackingPoint* point, int32_t firstFrame, Visit visit)
{
    // Frames here count in the movie layer's own time; the visitor converts them to document or
    // target frames.
    AnimVec2& channel = point->fAnimPos;
    const int32_t count = channel.CountKeys();
    for (int32_t id = 0; id < count; id++) {
        const int32_t j = channel.GetKeyWhen(id);
        // The later of the two limits wins: with a start frame of 5 and a firstFrame of 4, keys
        // from 5 on are visited.
        if (j < std::max(point->StartFrame(), firstFrame))
            continue;
        // Stopping here instead of skipping relies on the keys being in time order.
        if (j > point->fLastFrame)
            break;
        visit(j);
    }
}

void TrackLayer(VornDoc* document, VornLayer* layer, const MotionTrackingChoice& c, TrackingPoint* p,
    TrackingPoint* s, int32_t oL, int32_t oT)
{
    // A movie frame j is document frame j - oT, and the target layer's frame is that plus oL. With
    // oL 5 and oT 2, movie frame 10 is document frame 8 and target frame 13.
    const int32_t base = p->StartFrame() + oL - oT;
    // The starting pose is read before the loop, whose first key can land on this very frame and
    // replace it.
    const QV_Vector3 t0 = layer->fTranslation.GetValue(base);
    const QV_Vector3 s0 = layer->fScale.GetValue(base);
    const float z0 = layer->fRotationZ.GetValue(base);
    QV_Vector2 d0 {};
    float r0 = 0;
    float a0 = 0;
    // The vector from primary to secondary at frame 0 is the reference; later lengths and
    // directions are measured against it.
    if (s) {
        d0 = Difference(s->fAnimPos.GetValue(0), p->fAnimPos.GetValue(0));
        r0 = Length(d0);
        a0 = std::atan2(d0.y, d0.x);
    }
    // The primary point's keys decide which frames are written; the secondary is merely sampled at
    // them.
    ForTrackedKeys(p, p->StartFrame(), [&](int32_t j) {
        const int32_t target = j + oL - oT;
        const QV_Vector2 pos = p->fAnimPos.GetValue(j);
        if (s) {
            const QV_Vector2 d = Difference(s->fAnimPos.GetValue(j), pos);
            const float r = Length(d);
            // The change in direction is subtracted: if a0 is 0, z0 is 0.5 and the direction is
            // now 0.2, the key is 0.3.
            if (c.angle)
                layer->fRotationZ.SetValue(target, (a0 + z0) - std::atan2(d.y, d.x));
            // A secondary point that sat on the primary at frame 0 gives no scale to compare.
            if (c.scale && r0 > 0) {
                // A ratio, so the starting scale is kept as a factor: a distance grown from 50 to
                // 75 gives k = 1.5 on all three axes.
                const float k = r / r0;
                layer->fScale.SetValue(target, QV_Vector3 { s0.x * k, s0.y * k, s0.z * k });
            }
        }
        // The movie's transform is taken at document time, hence j - oT and not target.
        QV_Vector2 q = MovieSpace(c.movie, pos, j - oT, document);
        // Taking off the origin puts the layer's origin on the tracked point: a point at 0.5 with
        // an origin at 0.1 gives a translation of 0.4. Depth stays as it was at the base frame.
        q.x -= layer->Origin().x;
        q.y -= layer->Origin().y;
        layer->fTranslation.SetValue(target, QV_Vector3 { q.x, q.y, t0.z });
    });
    // Puts the layer on the document's frame again now that its channels have new keys.
    layer->SetCurFrame(document->CurFrame());
}

void TrackBone(VornDoc* document, VornLayer* layer, const MotionTrackingChoice& c, TrackingPoint* p,
    TrackingPoint* s, int32_t oL, int32_t oT)
{
    // Guards the cast to BoneLayer below.
    if (layer->LayerType() != LT_BONE)
        return;
    M_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
    int32_t index = -1;
    // Ends at the first selected bone; further selected bones are ignored.
    for (int32_t i = 0; i < skeleton->GetNumBones() && index < 0; i++) {
        if (skeleton->GetBone(i)->fSelected)
            index = i;
    }
    if (index < 0)
        return;
    M_Bone* bone = skeleton->GetBone(index);
    // The base point leads when there is one; with a tip point alone, the tip's keys set the
    // frames.
    TrackingPoint* lead = p ? p : s;
    // Same frame conversion as in TrackLayer. The bone's angle and scale are read here before the
    // loop writes keys to those channels.
    const int32_t base = lead->StartFrame() + oL - oT;
    const float baseAngle = bone->fAnimAngle.GetValue(base);
    const float baseScale = bone->fAnimScale.GetValue(base);
    float r0 = 0;
    float a0 = 0;
    // The reference vector needs both points. Otherwise r0 stays 0, and the angle and scale code
    // that uses it is not reached.
    if (p && s) {
        const QV_Vector2 d0 = Difference(s->fAnimPos.GetValue(0), p->fAnimPos.GetValue(0));
        r0 = Length(d0);
        a0 = std::atan2(d0.y, d0.x);
    }
    // Nothing before the frame that lands on the bone layer's frame 1.
    const int32_t firstFrame = 1 - oL + oT;
    // Three cases: a base point alone keys the position, both points can add angle and scale, and
    // a tip point alone has the skeleton solve for angles.
    ForTrackedKeys(lead, firstFrame, [&](int32_t j) {
        const int32_t target = j + oL - oT;
        // The bone layer itself is moved to each tracked frame, so its skeleton is posed for that
        // frame before anything is solved. The last line of the method moves it back.
        layer->SetCurFrame(j - oT);
        QV_Matrix toBones;
        layer->GetLayerTransform(j - oT, toBones, document);
        // Inverted, the bone layer's transform leads from the space MovieSpace returns into the
        // one bone positions are keyed in.
        toBones.Invert();
        auto boneSpace = [&](const QV_Vector2& picture) {
            QV_Vector2 q = MovieSpace(c.movie, picture, j - oT, document);
            toBones.Transform(q);
            return q;
        };
        if (p) {
            const QV_Vector2 pos = p->fAnimPos.GetValue(j);
            if (s) {
                const QV_Vector2 d = Difference(s->fAnimPos.GetValue(j), pos);
                if (c.angle)
                    bone->fAnimAngle.SetValue(target, (a0 + baseAngle) - std::atan2(d.y, d.x));
                // With baseScale 1, r0 50 and a present distance of 75, the key is 1.5. The r0
                // test avoids a division by zero when both points coincide at frame 0.
                if (c.scale && r0 > 0)
                    bone->fAnimScale.SetValue(target, baseScale * Length(d) / r0);
            }
            bone->fAnimPos.SetValue(target, boneSpace(pos));
            return;
        }
        // Only a tip point: the bone's base is not keyed. The bone matrices are brought up to date
        // first, then the solver turns the chain so that the tip reaches the point, and the
        // resulting angles are read from fAngle.
        skeleton->UpdateBoneMatrix(-1);
        skeleton->IKAngleSolver(index, boneSpace(s->fAnimPos.GetValue(j)), 100);
        bone->fAnimAngle.SetValue(target, bone->fAngle);
        // The solver may have turned ancestors too, so their angles are keyed going up the chain.
        // Say bone 2 hangs on 1, which hangs on 0, and 0 has another child: bone 1 is keyed and
        // the walk ends at 0.
        for (int32_t parent = bone->fParent; parent >= 0 && parent < skeleton->GetNumBones();) {
            M_Bone* up = skeleton->GetBone(parent);
            int32_t children = 0;
            for (int32_t i = 0; i < skeleton->GetNumBones(); i++)
                children += skeleton->GetBone(i)->fParent == parent ? 1 : 0;
            // A parent with several children would swing the other branches along, and one driven
            // by a control bone or by dynamics has its motion from elsewhere. The walk ends there,
            // leaving everything above unkeyed as well.
            if (children > 1 || up->fAngleControlParent >= 0 || up->fPosControlParent >= 0
                || up->fScaleControlParent >= 0 || up->fBoneDynamics.GetValue(target))
                break;
            up->fAnimAngle.SetValue(target, up->fAngle);
            parent = up->fParent;
        }
    });
    layer->SetCurFrame(document->CurFrame());
}

} // namespace

void CollectTrackableMovies(VornDoc* document, QV_ArrayList& list)
{
    // Empties the list without deleting anything; it merely points at layers the document holds.
    list.fCount = 0;
    VornLayer* current = document ? document->GetSelectedLayer() : nullptr;
    if (!current)
        return;
    // Siblings come from the parent group, or from the document's top level when there is no
    // group.
    GroupLayer* group = current->Parent();
    const int32_t count = group ? group->CountLayers() : document->CountLayers();
    for (int32_t i = 0; i < count && list.fCount < kMaxMovieItems; i++) {
        VornLayer* layer = group ? static_cast<VornLayer*>(group->fLayers.fItems[i])
                                 : static_cast<VornLayer*>(document->fLayers.fItems[i]);
        // The current layer is left out, so it cannot be tracked to its own points.
        if (layer != current && Trackable(layer))
            list.Append(layer);
    }
}

bool ApplyMotionTracking(VornDoc* document, int32_t mode, const MotionTrackingChoice& choice)
{
    VornLayer* layer = document ? document->GetSelectedLayer() : nullptr;
    if (!layer || !choice.movie)
        return false;
    TrackingPoint* p = PointAt(choice.movie, choice.primary);
    TrackingPoint* s = PointAt(choice.movie, choice.secondary);
    // The same point picked twice, say index 2 for both, counts as one point; the vector between
    // them would have no length or direction.
    if (s == p)
        s = nullptr;
    // Layer mode cannot work without a primary point, whereas bone mode accepts either one.
    if (mode == kTrackLayerMode ? !p : (!p && !s))
        return false;
    const int32_t oT = choice.movie->TotalTimingOffset();
    const int32_t oL = layer->TotalTimingOffset();
    // Undo is prepared before the first key is written, so it holds the layer as it was.
    document->PrepUndo(layer);
    document->SetDirty();
    if (mode == kTrackLayerMode)
        TrackLayer(document, layer, choice, p, s, oL, oT);
    else
        TrackBone(document, layer, choice, p, s, oL, oT);
    return true;
}

MotionTrackingDlog::MotionTrackingDlog(VornDoc* document, QV_Wnd* owner, int32_t mode)
    : QV_Dialog(Localize("/Dialogs/MotionTracking/Title=Motion Tracking"), owner)
    , fMode(mode)
    , fDocument(document)
    , fLayer(document ? document->GetSelectedLayer() : nullptr)
{
    fSettingsName = "MotionTrackingDlog";
    const bool bones = mode == kTrackBoneMode;
    auto* content = new QV_LayoutView(true, 8, 8, 8);
    content->AddChild(new QV_StaticText(bones ? Localize("/Dialogs/MotionTracking/TrackBoneMotion=Track Bone Motion")
                                              : Localize("/Dialogs/MotionTracking/TrackLayerMotion=Track Layer Motion")));
    // One row of two columns: the labels, then the popups in the same order.
    content->PushH(ALIGN_LEFT, 8);
    content->PushV(ALIGN_RIGHT, 8);
    const char* labels[3] = {
        Localize("/Dialogs/MotionTracking/MovieLayerToTrack=Movie layer to track:"),
        bones ? Localize("/Dialogs/MotionTracking/BaseTrackingPoint=Base tracking point:")
              : Localize("/Dialogs/MotionTracking/PrimaryTrackingPoint=Primary tracking point:"),
        bones ? Localize("/Dialogs/MotionTracking/TipTrackingPoint=Tip tracking point:")
              : Localize("/Dialogs/MotionTracking/SecondaryTrackingPoint=Secondary tracking point:"),
    };
    for (const char* label : labels) {
        auto* text = new QV_StaticText(label);
        // A fixed height gives the labels evenly spaced rows beside the popups.
        text->ResetSize(text->Size().x, 22);
        content->AddChild(text, ALIGN_RIGHT);
    }
    content->Pop();
    content->PushV(ALIGN_LEFT, 8);
    fMoviePopup = new QV_PopupMenu(200, true);
    // Empty placeholders: ExchangeData(false) and FillPointPopups put the real menus in and delete
    // these through ReplaceMenu.
    fMoviePopup->SetMenu(new QV_Menu("Image Layers"));
    fFirstPopup = new QV_PopupMenu(200, true);
    fFirstPopup->SetMenu(new QV_Menu("Tracking Point"));
    fSecondPopup = new QV_PopupMenu(200, true);
    fSecondPopup->SetMenu(new QV_Menu("Tracking Point"));
    content->AddChild(fMoviePopup);
    content->AddChild(fFirstPopup);
    content->AddChild(fSecondPopup);
    content->Pop();
    content->Pop();
    content->PushV(ALIGN_RIGHT, 8);
    content->AddChild(new QV_StaticText(bones
            ? Localize("/Dialogs/MotionTracking/DualPointOptions=Dual point tracking options:")
            : Localize("/Dialogs/MotionTracking/SecondPointOptions=Secondary point tracking options:")));
    fAngle = new QV_CheckBox(Localize("/Dialogs/MotionTracking/Angle=Angle"), 0);
    fScale = new QV_CheckBox(Localize("/Dialogs/MotionTracking/Scale=Scale"), 0);
    content->AddChild(fAngle, ALIGN_LEFT, 32);
    content->AddChild(fScale, ALIGN_LEFT, 32);
    content->Pop();
    AddOkCancelRow(content);
    AddView(content);
}

MotionTrackingDlog::~MotionTrackingDlog() = default;

void MotionTrackingDlog::FillPointPopups(int32_t movieIndex)
{
    // With no trackable movie, index 0 is already out of range. The movie is then null and no
    // points are listed.
    auto* movie = movieIndex >= 0 && movieIndex < fMovies.fCount ? static_cast<ImageLayer*>(fMovies.fItems[movieIndex])
                                                                  : nullptr;
    auto* first = new QV_Menu("Tracking Point");
    auto* second = new QV_Menu("Tracking Point");
    // Only bone tracking can do without its first point, so layer mode does not offer None there.
    if (fMode == kTrackBoneMode)
        first->AddItem(Localize("/Dialogs/MotionTracking/None=None"), 0, kTrackingNoneItem);
    second->AddItem(Localize("/Dialogs/MotionTracking/None=None"), 0, kTrackingNoneItem);
    const int32_t count = movie ? std::min(movie->CountTrackingPoints(), kMaxPointItems) : 0;
    for (int32_t j = 0; j < count; j++) {
        // Item numbers carry the point's index: index 3 becomes kTrackingFirstPointItem + 3, and
        // Choice subtracts the base again.
        const char* name = movie->GetTrackingPoint(j)->Name().CString();
        first->AddItem(name, 0, kTrackingFirstPointItem + j);
        second->AddItem(name, 0, kTrackingFirstPointItem + j);
    }
    first->SetChecked(kTrackingFirstPointItem, true);
    second->SetChecked(kTrackingNoneItem, true);
    ReplaceMenu(fFirstPopup, first);
    ReplaceMenu(fSecondPopup, second);
    // A new movie starts with None as second point, so both boxes are disabled, with angle preset
    // for when a second point is picked.
    fAngle->SetValue(true);
    fAngle->Enable(false);
    fScale->SetValue(false);
    fScale->Enable(false);
    if (fWindow) {
        Draw();
        Flush();
    }
}

void MotionTrackingDlog::UpdateChecks()
{
    QV_Menu* first = fFirstPopup->Menu();
    QV_Menu* second = fSecondPopup->Menu();
    // Zero is taken as no item checked, which counts the same as None.
    const bool secondChosen
        = second && second->FirstCheckedMsg() != kTrackingNoneItem && second->FirstCheckedMsg() != 0;
    bool enable = secondChosen;
    // In bone mode, angle and scale come from the base and tip together, so a tip alone does not
    // enable them.
    if (fMode == kTrackBoneMode && first && first->FirstCheckedMsg() == kTrackingNoneItem)
        enable = false;
    // Messages of many kinds lead here, so the boxes are redrawn only when their state really
    // changes.
    if (fAngle->IsEnabled() != enable || fScale->IsEnabled() != enable) {
        fAngle->Enable(enable);
        fScale->Enable(enable);
        if (fWindow) {
            fAngle->Redraw(true);
            fScale->Redraw(true);
        }
    }
}

void MotionTrackingDlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    // The offset from the first movie item is the index into fMovies, since ExchangeData numbers
    // the items in list order.
    if (what >= kTrackingFirstMovieItem && what < kTrackingFirstMovieItem + kMaxMovieItems) {
        FillPointPopups(what - kTrackingFirstMovieItem);
        return;
    }
    // Runs ahead of the base class for other messages too, so a pick in either point popup updates
    // the boxes.
    UpdateChecks();
    QV_Dialog::HandleMessage(message);
}

void MotionTrackingDlog::ExchangeData(bool apply)
{
    if (!apply) {
        CollectTrackableMovies(fDocument, fMovies);
        auto* menu = new QV_Menu("Image Layers");
        for (int32_t k = 0; k < fMovies.fCount; k++)
            menu->AddItem(
                static_cast<VornLayer*>(fMovies.fItems[k])->Name().CString(), 0, kTrackingFirstMovieItem + k);
        menu->SetChecked(kTrackingFirstMovieItem, true);
        ReplaceMenu(fMoviePopup, menu);
        // Acts as if the first movie had been picked, so the point popups are filled along the
        // same path as for a user's pick.
        QV_Message first(kTrackingFirstMovieItem);
        HandleMessage(&first);
        return;
    }
    ApplyMotionTracking(fDocument, fMode, Choice());
}

MotionTrackingChoice MotionTrackingDlog::Choice() const
{
    MotionTrackingChoice choice;
    QV_Menu* movies = fMoviePopup->Menu();
    // An item that does not map into fMovies leaves choice.movie null, and ApplyMotionTracking
    // then changes nothing.
    const int32_t movie = movies ? movies->FirstCheckedMsg() - kTrackingFirstMovieItem : -1;
    if (movie >= 0 && movie < fMovies.fCount)
        choice.movie = static_cast<ImageLayer*>(fMovies.fItems[movie]);
    auto pointOf = [](QV_PopupMenu* popup) {
        QV_Menu* menu = popup->Menu();
        const int32_t item = menu ? menu->FirstCheckedMsg() : 0;
        return item >= kTrackingFirstPointItem && item < kTrackingFirstPointItem + kMaxPointItems
            ? item - kTrackingFirstPointItem
            : -1;
    };
    choice.primary = pointOf(fFirstPopup);
    choice.secondary = pointOf(fSecondPopup);
    // Read even while the boxes are disabled. That does no harm, because the tracking code looks
    // at them only when it has two points.
    choice.angle = fAngle->Value();
    choice.scale = fScale->Value();
    return choice;
}

int32_t RunMotionTrackingDlog(VornDoc* document, QV_Wnd* owner, int32_t mode)
{
    auto* dialog = new MotionTrackingDlog(document, owner, mode);
    return dialog->DoModal();
}

int32_t RunMotionTrackingCommand(MainLayer* layer, int32_t command, QV_Message*)
{
    if ((command != CMD_TRACK_LAYER_TO_VIDEO && command != CMD_TRACK_BONE_TO_VIDEO) || !layer || !layer->fDoc)
        return 0;
    return RunMotionTrackingDlog(
        layer->fDoc, layer->fWindow, command == CMD_TRACK_LAYER_TO_VIDEO ? kTrackLayerMode : kTrackBoneMode);
}
