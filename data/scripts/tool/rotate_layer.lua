-- Turns the current layer about its origin. Shift snaps the angle to 15 degree steps. With Alt a
-- drag tilts the layer about its own axes instead (a 3D layer shows its model turned): across
-- about Y, up and down about X, half a turn for each unit of the drag.
QV_RotateLayer = {}
ScriptName = "QV_RotateLayer"

local STEP = math.pi / 12

CelUtil.DefineInfo(QV_RotateLayer, "Rotate Layer",
    "Drag around the layer's origin to turn the layer (Shift snaps to 15 degree steps); Alt+drag tilts it about its X and Y axes.")

function QV_RotateLayer:IsEnabled(si)
    return si.layer ~= nil
end

local function Direction(from, to)
    return math.atan2(to.y - from.y, to.x - from.x)
end

function QV_RotateLayer:OnMouseDown(si, mouse)
    local layer = CelRig.TakeLayer(self, si, mouse)
    if layer == nil then
        return
    end
    -- Turned where its own channels act, under the skeleton's pose: the turn drawn about the
    -- origin as it is drawn.
    self.center = CelRig.LayerPointAtRest(self, si, layer, layer:Origin())
    self.start = Direction(self.center, CelRig.PointerAtRest(self, si, layer, mouse.startVec))
    local frame = CelUtil.KeyFrame(si)
    self.angle = layer.fRotationZ:GetValue(frame)
    self.tilt = mouse.altKey
    self.tiltX = layer.fRotationX:GetValue(frame)
    self.tiltY = layer.fRotationY:GetValue(frame)
    -- The tilt's drag is read where the turn's is (under the pose, as the layer is drawn), and
    -- from where the press was: read again through the layer the drag has tilted, the press's
    -- point would slide under the pointer.
    self.tiltFrom = CelRig.PointerAtRest(self, si, layer, mouse.startVec)
end

local function Snapped(angle, snap)
    if snap then
        return math.floor(angle / STEP + 0.5) * STEP
    end
    return angle
end

local function Tilt(self, si, layer, mouse)
    local frame = CelUtil.KeyFrame(si)
    local from = self.tiltFrom
    local to = CelRig.BackAtPress(mouse) and from or CelRig.PointerAtRest(self, si, layer, mouse.vec)
    layer.fRotationY:SetValue(frame, Snapped(self.tiltY + (to.x - from.x) * math.pi, mouse.shiftKey))
    layer.fRotationX:SetValue(frame, Snapped(self.tiltX + (to.y - from.y) * math.pi, mouse.shiftKey))
end

function QV_RotateLayer:OnMouseMoved(si, mouse)
    local layer = CelRig.DraggedLayer(self, si)
    if layer == nil then
        return
    end
    if self.tilt then
        Tilt(self, si, layer, mouse)
    else
        local now = CelRig.BackAtPress(mouse) and self.start
            or Direction(self.center, CelRig.PointerAtRest(self, si, layer, mouse.vec))
        layer.fRotationZ:SetValue(CelUtil.KeyFrame(si), Snapped(self.angle + now - self.start, mouse.shiftKey))
    end
    CelUtil.Modified(si)
    CelRig.LayerMoved(self, mouse, si, layer)
end

QV_RotateLayer.OnMouseUp = CelRig.LayerDragOnMouseUp
