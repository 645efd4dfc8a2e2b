-- Helpers of the bone and layer tools: bones in layer space, picking and keying; vectors,
-- undo and redraws are CelUtil's. Points are in the coordinates of the layer that holds the
-- skeleton (or of the layer that is being moved, for the layer tools).
CelRig = {}
ScriptName = "CelRig"

-- How near (document units) the pointer must come to a bone or a tracking point to take it.
CelRig.PICK_DISTANCE = 0.08

local function Transformed(matrix, x, y)
    local v = CelUtil.Vec(x, y)
    matrix:Transform(v)
    return v
end

-- Where a bone starts and ends in its current pose.
function CelRig.BoneBase(bone)
    return Transformed(bone.fMovedMatrix, 0, 0)
end

function CelRig.BoneTip(bone)
    return Transformed(bone.fMovedMatrix, bone.fLength, 0)
end

-- The direction (radians) a bone points in, in layer space.
function CelRig.BoneDirection(bone)
    local base, ahead = CelRig.BoneBase(bone), Transformed(bone.fMovedMatrix, 1, 0)
    return math.atan2(ahead.y - base.y, ahead.x - base.x)
end

-- A point of layer space in the frame its bone's fPos is measured in: the parent bone's
-- moved frame (its stretch included), or layer space itself for a root bone.
function CelRig.ToParentFrame(skel, bone, point)
    local parent = skel:Bone(bone.fParent)
    if bone.fParent < 0 or parent == nil then
        return CelUtil.Copy(point)
    end
    local m = QV.Matrix:new_local()
    m:Set(parent.fMovedMatrix)
    m:Invert()
    return Transformed(m, point.x, point.y)
end

-- The direction of the frame a bone's fAngle is measured from.
function CelRig.ParentDirection(skel, bone)
    local parent = skel:Bone(bone.fParent)
    if bone.fParent < 0 or parent == nil then
        return 0
    end
    return CelRig.BoneDirection(parent)
end

local function SegmentDistance(p, a, b)
    local dx, dy = b.x - a.x, b.y - a.y
    local len2 = dx * dx + dy * dy
    local t = 0
    if len2 > 0 then
        t = math.max(0, math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2))
    end
    local x, y = a.x + t * dx - p.x, a.y + t * dy - p.y
    return math.sqrt(x * x + y * y)
end

-- The bone whose current segment passes nearest the point, within the pick distance; -1 when
-- none does.
function CelRig.PickBone(skel, point, distance)
    if skel == nil then
        return -1
    end
    distance = distance or CelRig.PICK_DISTANCE
    local best, bestDistance = -1, distance
    for i = 0, skel:CountBones() - 1 do
        local bone = skel:Bone(i)
        if bone ~= nil then
            local d = SegmentDistance(point, CelRig.BoneBase(bone), CelRig.BoneTip(bone))
            if d <= bestDistance then
                best, bestDistance = i, d
            end
        end
    end
    return best
end

-- Whether the point lies nearer the bone's tip than its base.
function CelRig.NearTip(bone, point)
    local base, tip = CelRig.BoneBase(bone), CelRig.BoneTip(bone)
    local db = (point.x - base.x) ^ 2 + (point.y - base.y) ^ 2
    local dt = (point.x - tip.x) ^ 2 + (point.y - tip.y) ^ 2
    return dt < db
end

-- A click selects one bone; Shift adds it to the selection; a click on nothing clears it.
function CelRig.SelectBone(skel, id, add)
    if not add then
        skel:SelectNone()
    end
    local bone = skel:Bone(id)
    if bone ~= nil then
        bone.fSelected = true
    end
end

-- The selected bones, in id order.
function CelRig.SelectedBones(skel)
    local ids = {}
    for i = 0, skel:CountBones() - 1 do
        local bone = skel:Bone(i)
        if bone ~= nil and bone.fSelected then
            ids[#ids + 1] = i
        end
    end
    return ids
end

-- Keys a bone's current values at the edit frame.
function CelRig.KeyBoneAngle(si, bone)
    bone.fAnimAngle:SetValue(CelUtil.KeyFrame(si), bone.fAngle)
end

function CelRig.KeyBonePos(si, bone)
    bone.fAnimPos:SetValue(CelUtil.KeyFrame(si), bone.fPos)
end

function CelRig.KeyBoneScale(si, bone)
    bone.fAnimScale:SetValue(CelUtil.KeyFrame(si), bone.fScale)
end

-- Bone drags. A press takes the bone under the pointer (with `orSelected`, the selected bone
-- when none is there): it becomes the one selected bone and the tool's `id` until the
-- release. The skeleton and the bone; nil when there is no bone to take.
function CelRig.TakeBone(self, si, mouse, orSelected)
    self.id = nil
    local skel = si:Skeleton()
    if skel == nil then
        return nil
    end
    local id = CelRig.PickBone(skel, mouse.vec)
    if id < 0 and orSelected then
        id = skel:SelectedBoneID()
    end
    local bone = skel:Bone(id)
    if bone == nil then
        return nil
    end
    CelUtil.PrepareUndo(si)
    CelRig.SelectBone(skel, id, false)
    self.id = id
    return skel, bone
end

-- A press of a tool that works on the selected bones: the bone under the pointer, when it is
-- not selected yet, becomes the selection (or joins it, with `add`). The skeleton, or nil.
function CelRig.PressSelectedBones(si, mouse, add)
    local skel = si:Skeleton()
    if skel == nil then
        return nil
    end
    local id = CelRig.PickBone(skel, mouse.vec)
    local bone = skel:Bone(id)
    CelUtil.PrepareUndo(si)
    if bone ~= nil and not bone.fSelected then
        CelRig.SelectBone(skel, id, add)
    end
    return skel
end

-- The skeleton and the bone a drag took, or nil when no drag is on.
function CelRig.DraggedBone(self, si)
    local skel = si:Skeleton()
    local bone = skel and self.id and skel:Bone(self.id)
    if bone == nil then
        return nil
    end
    return skel, bone
end

-- After bones changed: the skeleton poses them, the layers and points bound to them follow at
-- once, the document counts as modified and the view the mouse is on redraws.
function CelRig.BonesChanged(si, skel, mouse)
    skel:UpdateBoneMatrix()
    CelRig.Repose(si)
    CelUtil.Modified(si)
    CelUtil.Redraw(mouse)
end

-- The layers and points bound to the skeleton take its present pose; without this they keep
-- the one of the last frame change.
function CelRig.Repose(si)
    local layer = CelRig.SkeletonLayer(si)
    if layer ~= nil then
        layer:UpdateCurFrame()
    end
end

-- The skeleton the bone tools edit: the current bone layer's, else the one the current layer
-- sits in.
function CelRig.Skeleton(si)
    local skel = si:Skeleton()
    if skel == nil then
        skel = si:ParentSkeleton()
    end
    return skel
end

-- The layer whose skeleton holds the current layer's bones (the current layer itself for a
-- bone layer), for undo.
function CelRig.SkeletonLayer(si)
    if si:Skeleton() ~= nil then
        return si.layer
    end
    if si.layer ~= nil then
        return si.layer:Parent()
    end
    return nil
end

-- A point of the current layer in its parent's space: where the skeleton above it lives.
function CelRig.ToParentSpace(si, layer, point)
    local m = QV.Matrix:new_local()
    layer:GetLayerTransform(si.layerFrame, m, si.document)
    return Transformed(m, point.x, point.y)
end

-- The point of the plane z = 0 that the matrix draws at `drawn`, or nil where the plane is seen
-- edge on. A perspective makes the matrix's map of that plane projective; a projective map of a
-- plane is fixed by where four of its points go, so the map is read from the corners of a square
-- about (x, y) (sized to about one drawn unit, in front of the eye as the layer is) and undone
-- by solving its two equations.
local function PlanePointDrawnAt(m, x, y, drawn)
    local o, e = Transformed(m, x, y), Transformed(m, x + 1, y)
    local unit = math.sqrt((e.x - o.x) ^ 2 + (e.y - o.y) ^ 2)
    if unit < 1e-12 or unit ~= unit then
        return nil
    end
    local s = 1 / unit
    local p1, p2, p3 = Transformed(m, x + s, y), Transformed(m, x + s, y + s), Transformed(m, x, y + s)
    local x0, y0, x1, y1, x2, y2, x3, y3 = o.x, o.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y
    -- Corners (0,0) (1,0) (1,1) (0,1) of the square go to the four drawn points:
    -- drawn = (a u + b v + c, d u + e v + f) / (g u + h v + 1).
    local sx, sy = x0 - x1 + x2 - x3, y0 - y1 + y2 - y3
    local g, h = 0, 0
    if math.abs(sx) > 1e-12 or math.abs(sy) > 1e-12 then
        local dx1, dx2, dy1, dy2 = x1 - x2, x3 - x2, y1 - y2, y3 - y2
        local den = dx1 * dy2 - dx2 * dy1
        if math.abs(den) < 1e-18 then
            return nil
        end
        g, h = (sx * dy2 - dx2 * sy) / den, (dx1 * sy - sx * dy1) / den
    end
    local a, b, c = x1 - x0 + g * x1, x3 - x0 + h * x3, x0
    local d, ee, f = y1 - y0 + g * y1, y3 - y0 + h * y3, y0
    local px, py = drawn.x, drawn.y
    local m11, m12, r1 = a - g * px, b - h * px, px - c
    local m21, m22, r2 = d - g * py, ee - h * py, py - f
    local det = m11 * m22 - m12 * m21
    if math.abs(det) < 1e-18 then
        return nil
    end
    local u, v = (r1 * m22 - m12 * r2) / det, (m11 * r2 - r1 * m21) / det
    if u ~= u or v ~= v or math.abs(u) == math.huge or math.abs(v) == math.huge then
        return nil
    end
    return CelUtil.Vec(x + u * s, y + v * s)
end

-- Layer transforms. Where a point of the layer's space is drawn: through the layer's full
-- transform at the document frame, the one the view read the pointer through.
function CelRig.DrawnPoint(si, layer, vec)
    local m = QV.Matrix:new_local()
    layer:GetFullTransform(si.frame, m, si.document)
    return Transformed(m, vec.x, vec.y)
end

-- A drawn point in the parent's space, on the plane the layer's channels move it in: parallel
-- to the parent's, through the layer's origin, untilted. It is carried back through the
-- parent's full transform (its groups, the bones that carry them, the camera), as the drawing
-- carries it there. Read on a tilted layer's own plane instead, the point lies nearer the eye
-- than that plane, and a drag inside a group would read too long. A top-level layer's own
-- transform holds the camera: its parent's space is the drawing's.
function CelRig.DrawnInParent(si, layer, drawn)
    local parent = layer:Parent()
    if parent == nil then
        return CelUtil.Copy(drawn)
    end
    local m = QV.Matrix:new_local()
    layer:GetLayerTransform(si.frame, m, si.document)
    local origin = layer:Origin()
    local depth = QV.Vector3:new_local()
    depth:Set(origin.x, origin.y, 0)
    m:Transform(depth)
    parent:GetFullTransform(si.frame, m, si.document)
    m:Translate(0, 0, depth.z)
    return PlanePointDrawnAt(m, depth.x, depth.y, drawn)
end

-- The move of the parent's space that moves the layer's origin by (dx, dy) as drawn; the move
-- itself where the parent's plane is seen edge on.
function CelRig.DrawnMoveInParent(si, layer, dx, dy)
    local from = CelRig.DrawnPoint(si, layer, layer:Origin())
    local a = CelRig.DrawnInParent(si, layer, from)
    local b = CelRig.DrawnInParent(si, layer, CelUtil.Vec(from.x + dx, from.y + dy))
    if a == nil or b == nil then
        return dx, dy
    end
    return b.x - a.x, b.y - a.y
end

-- The pointer's layer-space position in the parent's space (see DrawnInParent); where the
-- parent's plane is seen edge on, the point the layer's own transform gives it.
function CelRig.LayerPointInParent(si, layer, vec)
    local p = CelRig.DrawnInParent(si, layer, CelRig.DrawnPoint(si, layer, vec))
    if p ~= nil then
        return p
    end
    local m = QV.Matrix:new_local()
    layer:GetLayerTransform(si.frame, m, si.document)
    return Transformed(m, vec.x, vec.y)
end

-- The pose of the point of a vector layer whose points follow the bones: the matrix its bone
-- (or the blend of all, at its rest place) applies in the parent's space; nil for a free point.
local function PointPose(si, skel, layer, point)
    if point.fParent >= 0 then
        local bone = point.fParent < skel:CountBones() and skel:Bone(point.fParent) or nil
        if bone == nil then
            return nil
        end
        local m = QV.Matrix:new_local()
        m:Set(bone.fPtMatrix)
        return m
    end
    if point.fParent ~= -2 then
        return nil
    end
    local rest = point.fAnimPos:GetValue(0)
    local m = QV.Matrix:new_local()
    layer:GetLayerTransform(si.frame, m, si.document)
    m:Transform(rest)
    local frame = QV.Matrix:new_local()
    frame:Set(skel:LocalFrameAt(rest))
    return frame
end

-- The pose the skeleton above a layer gives its drawing near the layer point `vec`: the matrix
-- that carries a point of the parent's space from where the layer's own channels put it to
-- where it is drawn. A layer carried by a bone (or by the blend of all) as a whole takes it
-- through its transform (`whole` true); a vector layer whose points follow the bones takes the
-- pose of its point nearest `vec`. Nil where the skeleton moves nothing.
function CelRig.LayerPose(si, layer, vec)
    local skel = si.layer == layer and si:ParentSkeleton() or nil
    if skel == nil then
        return nil
    end
    if layer:LayerParentBone() ~= -1 then
        local m = QV.Matrix:new_local()
        layer:GetParentBoneTransform(si.frame, m, si.document)
        return m, true
    end
    local mesh = si:Mesh()
    -- At document frame 0 the points rest.
    if mesh == nil or si.frame == 0 then
        return nil
    end
    local nearest, best = nil, math.huge
    for i = 0, mesh:CountPoints() - 1 do
        local point = mesh:Point(i)
        local d = (point.fPos.x - vec.x) ^ 2 + (point.fPos.y - vec.y) ^ 2
        if d < best then
            nearest, best = point, d
        end
    end
    if nearest == nil then
        return nil
    end
    return PointPose(si, skel, layer, nearest), false
end

-- Whether the layer's points follow the bones at this frame, so that a change of its transform
-- deforms them anew.
function CelRig.PointsFollowBones(si, layer)
    return si.layer == layer and si.frame ~= 0 and layer:LayerParentBone() == -1 and si:Mesh() ~= nil
        and si:ParentSkeleton() ~= nil
end

-- A layer drag's press reads the pose the skeleton gives the layer where it was pressed: the
-- drag's moves are made where the layer's own channels act, under that pose, so that the
-- layer is drawn following the pointer.
function CelRig.TakePose(self, si, layer, vec)
    local pose, whole = CelRig.LayerPose(si, layer, vec)
    self.unpose, self.wholePose = nil, false
    if pose ~= nil then
        pose:Invert()
        self.unpose, self.wholePose = pose, whole
    end
    self.reposes = CelRig.PointsFollowBones(si, layer)
end

-- The pointer of a layer drag where the layer's own channels act: in the parent's space, back
-- through the pose read at the press.
function CelRig.PointerAtRest(self, si, layer, vec)
    local p = CelRig.LayerPointInParent(si, layer, vec)
    if self.unpose ~= nil then
        self.unpose:Transform(p)
    end
    return p
end

-- A move of the parent's space as it is drawn, brought back through the pose read at the press
-- to where the layer's own channels act.
function CelRig.RestMove(self, dx, dy)
    if self.unpose == nil then
        return dx, dy
    end
    local from, to = Transformed(self.unpose, 0, 0), Transformed(self.unpose, dx, dy)
    return to.x - from.x, to.y - from.y
end

-- A point of the layer itself (its origin) where its own channels put it: a layer carried as a
-- whole has the pose in its transform; a layer whose points follow the bones has not.
function CelRig.LayerPointAtRest(self, si, layer, point)
    local p = CelRig.LayerPointInParent(si, layer, point)
    if self.unpose ~= nil and self.wholePose then
        self.unpose:Transform(p)
    end
    return p
end

-- Layer drags keep the layer they started on in the tool's `layer`. A press takes the current
-- layer for the drag, with its pose where the mouse was pressed; the layer, or nil when there
-- is none.
function CelRig.TakeLayer(self, si, mouse)
    local layer = si.layer
    if layer == nil then
        return nil
    end
    CelUtil.PrepareUndo(si)
    CelRig.TakePose(self, si, layer, mouse.startVec)
    self.layer = layer
    return layer
end

-- The layer being dragged, or nil when no drag is on or the current layer is another one.
function CelRig.DraggedLayer(self, si)
    local layer = self.layer
    if layer == nil or layer ~= si.layer then
        return nil
    end
    return layer
end

-- True when a layer drag's mouse is back on the pixel it was pressed on: the layer then takes
-- the values read at the press. The mouse read through the layer the drag has moved gives the
-- press's point back only to within rounding, which would leave a layer that looks untouched
-- changed by a hair, and its undo step kept.
function CelRig.BackAtPress(mouse)
    return mouse.pt.x == mouse.startPt.x and mouse.pt.y == mouse.startPt.y
end

-- A layer drag's move remembers where it was, for the release. Points that follow the bones
-- are deformed anew through the layer's new transform: what the drag shows is what the frame
-- shows once it is worked out again.
function CelRig.LayerMoved(self, mouse, si, layer)
    if self.reposes then
        layer:UpdateCurFrame()
    end
    self.lastPt = { x = mouse.pt.x, y = mouse.pt.y }
    CelUtil.Redraw(mouse)
end

-- A release where the last move was repeats it with the reading taken before that move
-- changed the layer, so it is not applied again.
function CelRig.LayerDragOnMouseUp(self, si, mouse)
    if self.lastPt == nil or mouse.pt.x ~= self.lastPt.x or mouse.pt.y ~= self.lastPt.y then
        self:OnMouseMoved(si, mouse)
    end
    self.lastPt = nil
    self.layer = nil
end

-- Moves a layer's origin to a point of its own space, keeping every key of the layer where it
-- was drawn: the translation keys make up for the turn and scale about the new origin.
function CelRig.SetOriginKeepingPlace(si, layer, origin)
    local old = layer:Origin()
    local keys = {}
    local track = layer.fTranslation
    local frames = { 0 }
    for k = 0, track:CountKeys() - 1 do
        local when = track:GetKeyWhen(k)
        if when ~= 0 then
            frames[#frames + 1] = when
        end
    end
    local m = QV.Matrix:new_local()
    for _, frame in ipairs(frames) do
        layer:GetLayerTransform(frame, m, si.document)
        keys[#keys + 1] = { frame = frame, before = Transformed(m, origin.x, origin.y) }
    end
    layer:SetOrigin(origin)
    for _, key in ipairs(keys) do
        layer:GetLayerTransform(key.frame, m, si.document)
        local after = Transformed(m, origin.x, origin.y)
        local t = track:GetValue(key.frame)
        t.x = t.x + key.before.x - after.x
        t.y = t.y + key.before.y - after.y
        if key.frame == 0 or track:HasKey(key.frame) then
            track:SetValue(key.frame, t)
        end
    end
    return old
end
