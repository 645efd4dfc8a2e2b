/*
 * Stands between Lua scripts and a view. The vornview functions take the nullable pointers of the
 * generated bindings, raise a Lua error for a nil point where one is needed, and pass the rest on
 * to the view's virtual methods. A pan or rotate drag has to begin with PanDown or RotateDown,
 * which store the starting state in the view's drag fields before any move is reported. A second
 * group of functions replaces accessors of the mouse and key event records, checking self and the
 * value before storing anything.
 */
#include "vorn_view_bindings.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include "tolua++.h"

#include "vorn_binding_errors.h"
#include "xgraphics.h"

namespace {

// Index 2 suits every caller, since self is argument 1 and the point follows it. The result refers
// to the script's own object, not to a copy.
const QV_Point& Need(lua_State* state, const char* function, const QV_Point* pt)
{
    if (!pt)
        VornRaiseArgumentError(state, function, 2, "QV_Point");
    return *pt;
}

// The record of a field setter, or the self error.
template <typename Record> Record* SetterSelf(lua_State* state, const char* type, const char* field)
{
    // CheckedAccessor has already tested self against the const type, which const objects pass
    // too; this test for the plain type keeps a script from writing to those.
    tolua_Error error;
    if (!tolua_isusertype(state, 1, type, 0, &error))
        tolua_error(state, "#vinvalid type in variable assignment.", &error);
    auto* self = static_cast<Record*>(tolua_tousertype(state, 1, nullptr));
    // tolua accepts nil as any user type, so a nil self gets this far, as does a userdata whose
    // pointer was emptied when its object went.
    if (!self) {
        char text[96];
        std::snprintf(text, sizeof(text), "invalid 'self' in accessing variable '%s'", field);
        tolua_error(state, text, nullptr);
    }
    return self;
}

// A setter that copies a value object into the record; nil is refused, since the record's
// field is a value, not a reference.
template <typename Value, Value MouseEvent::*Field> int CopyField(lua_State* state, const char* type, const char* field)
{
    MouseEvent* self = SetterSelf<MouseEvent>(state, "MouseEvent", field);
    tolua_Error error;
    // nil is tested separately because tolua_isusertype would let it through.
    if (lua_isnil(state, 2) || !tolua_isusertype(state, 2, type, 0, &error)) {
        // On the nil path the type test never ran and error is still unset, so it is filled by
        // hand: argument 2, not an array, the expected type.
        error = { 2, 0, type };
        tolua_error(state, "#vinvalid type in variable assignment.", &error);
    }
    const auto* value = static_cast<const Value*>(tolua_tousertype(state, 2, nullptr));
    // An emptied userdata keeps its type but holds a null pointer, which must not be dereferenced
    // by the copy below.
    if (!value) {
        error = { 2, 0, type };
        tolua_error(state, "#vinvalid type in variable assignment.", &error);
    }
    self->*Field = *value;
    return 0;
}

int SetPt(lua_State* state) { return CopyField<QV_Point, &MouseEvent::pt>(state, "QV_Point", "pt"); }
int SetStartPt(lua_State* state) { return CopyField<QV_Point, &MouseEvent::startPt>(state, "QV_Point", "startPt"); }
int SetVec(lua_State* state) { return CopyField<QV_Vector2, &MouseEvent::vec>(state, "QV_Vector2", "vec"); }
int SetStartVec(lua_State* state) { return CopyField<QV_Vector2, &MouseEvent::startVec>(state, "QV_Vector2", "startVec"); }

// Self needs no type test here, as QV_LuaPutAccessor wraps the function in one; nil passes that
// test, hence the null check. A null key reads as nil.
int GetKey(lua_State* state)
{
    auto* self = static_cast<KeyEvent*>(tolua_tousertype(state, 1, nullptr));
    if (!self)
        tolua_error(state, "invalid 'self' in accessing variable 'key'", nullptr);
    if (self->key)
        lua_pushstring(state, self->key);
    else
        lua_pushnil(state);
    return 1;
}

int SetKey(lua_State* state)
{
    KeyEvent* self = SetterSelf<KeyEvent>(state, "KeyEvent", "key");
    tolua_Error error;
    if (!tolua_isstring(state, 2, 0, &error))
        tolua_error(state, "#vinvalid type in variable assignment.", &error);
    // Numbers pass the string test as well, so assigning 5 hands over the text "5". nil goes on as
    // a null pointer.
    self->SetKey(lua_isnil(state, 2) ? nullptr : lua_tostring(state, 2));
    return 0;
}

} // namespace

namespace vornview {

// A null matrix is valid and passed on unchecked; the view then chooses the transform.
QV_Vector2 Point2Vec(VornView* self, lua_State* state, QV_Point* pt, QV_Matrix* matrix)
{
    return self->Point2Vec(Need(state, "Point2Vec", pt), matrix);
}

int PickPoint(VornView* self, lua_State* state, QV_Point* pt, int tolerance)
{
    return self->PickPoint(Need(state, "PickPoint", pt), tolerance);
}

void PickEdge(VornView* self, lua_State* state, QV_Point* pt, int& curve, int& segment, int tolerance)
{
    // The locals carry the pair both ways, in as the segment to skip and out as the hit. A nil
    // point raises its error before curve or segment is written.
    int32_t c = curve;
    int32_t s = segment;
    self->PickEdge(Need(state, "PickEdge", pt), c, s, tolerance);
    curve = c;
    segment = s;
}

int PickShape(VornView* self, lua_State* state, QV_Point* pt, int start, int tolerance)
{
    return self->PickShape(Need(state, "PickShape", pt), start, tolerance);
}

int PickBone(VornView* self, lua_State* state, QV_Point* pt, QV_Vector2* vec, VornLayer* layer, bool exact, int tolerance)
{
    const QV_Point& point = Need(state, "PickBone", pt);
    if (!vec)
        VornRaiseArgumentError(state, "PickBone", 3, "QV_Vector2");
    // A nil layer is no error, unlike a nil point or vec: the answer is the same -1 as for a miss.
    if (!layer)
        return -1;
    return self->PickBone(point, *vec, layer, exact, tolerance);
}

void FloodSelect(VornView* self, lua_State* state, QV_Point* pt, int tolerance)
{
    self->FloodSelect(Need(state, "FloodSelect", pt), tolerance);
}

M_Shape* PickGlobalShape(VornView* self, lua_State* state, QV_Point* pt, int start, int tolerance)
{
    return self->PickGlobalShape(Need(state, "PickGlobalShape", pt), start, tolerance);
}

void PanDown(VornView* self, lua_State* state, QV_Point* pt)
{
    // Start and current point begin equal, so the drag has length 0 until a move changes it. A nil
    // point raises before either field is assigned.
    self->fDragStart = self->fDragCurrent = Need(state, "PanDown", pt);
    const XGraphics* graphics = self->Graphics();
    // A view without a drawing context starts from a pan of 0.
    self->fDragBasePanX = graphics ? graphics->fPanX : 0;
    self->fDragBasePanY = graphics ? graphics->fPanY : 0;
}

// Sets the base angle only; the base pan keeps whatever an earlier PanDown left there, and PanDown
// likewise leaves the angle.
void RotateDown(VornView* self, lua_State* state, QV_Point* pt)
{
    self->fDragStart = self->fDragCurrent = Need(state, "RotateDown", pt);
    const XGraphics* graphics = self->Graphics();
    self->fDragBaseAngle = graphics ? graphics->fRotation : 0;
}

void PanMoved(VornView* self, lua_State* state, QV_Point* pt) { self->PanMoved(Need(state, "PanMoved", pt)); }
void ZoomDown(VornView* self, lua_State* state, QV_Point* pt) { self->ZoomDown(Need(state, "ZoomDown", pt)); }
void ZoomMoved(VornView* self, lua_State* state, QV_Point* pt) { self->ZoomMoved(Need(state, "ZoomMoved", pt)); }
void ZoomUp(VornView* self, lua_State* state, QV_Point* pt) { self->ZoomUp(Need(state, "ZoomUp", pt)); }
void RotateMoved(VornView* self, lua_State* state, QV_Point* pt) { self->RotateMoved(Need(state, "RotateMoved", pt)); }
void OrbitDown(VornView* self, lua_State* state, QV_Point* pt) { self->OrbitDown(Need(state, "OrbitDown", pt)); }
void OrbitMoved(VornView* self, lua_State* state, QV_Point* pt) { self->OrbitMoved(Need(state, "OrbitMoved", pt)); }

// nil is accepted as the point here, since it is never read.
void DragUp(VornView* self, QV_Point* pt)
{
    (void)pt;
    self->DrawMe();
}

} // namespace vornview

// Each function goes in wrapped in a check of self. The mouse fields keep their generated getters,
// while key has both directions replaced.
void PatchEventFieldBindings(lua_State* state)
{
    QV_LuaPutAccessor(state, "MouseEvent", ".set", "pt", SetPt);
    QV_LuaPutAccessor(state, "MouseEvent", ".set", "startPt", SetStartPt);
    QV_LuaPutAccessor(state, "MouseEvent", ".set", "vec", SetVec);
    QV_LuaPutAccessor(state, "MouseEvent", ".set", "startVec", SetStartVec);
    QV_LuaPutAccessor(state, "KeyEvent", ".get", "key", GetKey);
    QV_LuaPutAccessor(state, "KeyEvent", ".set", "key", SetKey);
}
