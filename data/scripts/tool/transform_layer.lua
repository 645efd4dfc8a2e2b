-- Moves the current layer: drag anywhere. Shift keeps the move horizontal or vertical.
QV_TransformLayer = {}
ScriptName = "QV_TransformLayer"

CelUtil.DefineInfo(QV_TransformLayer, "Transform Layer",
    "Drag to move the current layer (Shift keeps the move horizontal or vertical); Up, Down, Ctrl+Left and Ctrl+Right nudge it.")

-- The arrow keys move the layer by this much (document units), ten times that with Shift. Left and
-- Right alone step the document's frame before a tool hears them, so only with Ctrl do they reach it.
local NUDGE = 0.01

function QV_TransformLayer:IsEnabled(si)
    return si.layer ~= nil
end

function QV_TransformLayer:OnMouseDown(si, mouse)
    local layer = CelRig.TakeLayer(self, si, mouse)
    if layer == nil then
        return
    end
    self.startDrawn = CelRig.DrawnPoint(si, layer, mouse.startVec)
    self.start = CelRig.LayerPointInParent(si, layer, mouse.startVec)
    self.translation = layer.fTranslation:GetValue(CelUtil.KeyFrame(si))
end

-- Moves the layer by (dx, dy) of the parent's space as it is drawn: the translation acts under
-- the pose the skeleton gives the layer, so it takes the move brought back through that pose.
function QV_TransformLayer:MoveBy(si, layer, dx, dy)
    dx, dy = CelRig.RestMove(self, dx, dy)
    local t = QV.Vector3:new_local()
    t:Set(self.translation.x + dx, self.translation.y + dy, self.translation.z)
    layer.fTranslation:SetValue(CelUtil.KeyFrame(si), t)
    CelUtil.Modified(si)
end

-- Where the pointer takes the press's point in the parent's space. Shift keeps the move
-- horizontal or vertical as drawn, whichever way the layer's groups turn its parent's space.
function QV_TransformLayer:PointerInParent(si, layer, mouse)
    if not mouse.shiftKey then
        return CelRig.LayerPointInParent(si, layer, mouse.vec)
    end
    local drawn = CelRig.DrawnPoint(si, layer, mouse.vec)
    if math.abs(drawn.x - self.startDrawn.x) > math.abs(drawn.y - self.startDrawn.y) then
        drawn.y = self.startDrawn.y
    else
        drawn.x = self.startDrawn.x
    end
    return CelRig.DrawnInParent(si, layer, drawn) or CelRig.LayerPointInParent(si, layer, mouse.vec)
end

function QV_TransformLayer:OnMouseMoved(si, mouse)
    local layer = CelRig.DraggedLayer(self, si)
    if layer == nil then
        return
    end
    local now = CelRig.BackAtPress(mouse) and self.start or self:PointerInParent(si, layer, mouse)
    self:MoveBy(si, layer, now.x - self.start.x, now.y - self.start.y)
    CelRig.LayerMoved(self, mouse, si, layer)
end

QV_TransformLayer.OnMouseUp = CelRig.LayerDragOnMouseUp

function QV_TransformLayer:OnKeyDown(si, key)
    local layer = si.layer
    if layer == nil then
        return
    end
    local step = key.shiftKey and NUDGE * 10 or NUDGE
    local moves = { [QV.GUI.KEY_LEFT] = { -step, 0 }, [QV.GUI.KEY_RIGHT] = { step, 0 },
        [QV.GUI.KEY_UP] = { 0, step }, [QV.GUI.KEY_DOWN] = { 0, -step } }
    local move = moves[key.keyCode]
    if move == nil then
        return
    end
    CelUtil.PrepareUndo(si)
    CelRig.TakePose(self, si, layer, layer:Origin())
    self.translation = layer.fTranslation:GetValue(CelUtil.KeyFrame(si))
    self:MoveBy(si, layer, CelRig.DrawnMoveInParent(si, layer, move[1], move[2]))
    if self.reposes then
        layer:UpdateCurFrame()
    end
    CelUtil.Redraw(key)
end
