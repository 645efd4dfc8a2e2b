-- Drawing helpers for the content library's documents: filled shapes, layers and bones made
-- through the scripting interface, as the tools make them. Coordinates are document units
-- (the frame is 2 units high, y upwards); colours are 0-255 RGB.
LibArt = {}

local function Vec(x, y)
    return CelUtil.Vec(x, y)
end

local function Colour(r, g, b)
    local c = QV.ColorVector:new_local()
    c.r, c.g, c.b, c.a = r / 255, g / 255, b / 255, 1
    return c
end

-- A document of that size and length, empty.
function LibArt.Document(si, width, height, lastFrame)
    si.document:SetShape(width, height)
    si.document:SetStartFrame(1)
    si.document:SetEndFrame(lastFrame)
end

-- A new layer of the kind (VORN.LT_VECTOR, VORN.LT_BONE...) named `name`, placed inside `group`
-- when one is given; it becomes the current layer.
function LibArt.Layer(si, kind, name, group)
    local layer = si:CreateNewLayer(kind)
    layer:SetName(name)
    if group ~= nil then
        si:PlaceLayerInGroup(layer, group, true)
    end
    si:SetSelLayer(layer)
    return layer
end

-- The bone the points of new shapes are bound to, as the Bind Points tool binds them; -1 leaves
-- them free, to follow the nearest bones.
LibArt.bone = -1

function LibArt.BindTo(bone)
    LibArt.bone = bone
end

-- A closed shape through the points ({x, y} pairs), filled with `fill` and outlined with `line`
-- (nil: no outline) of that width in pixels; smooth points unless `peaked`.
function LibArt.Shape(si, points, fill, line, width, peaked)
    local mesh = si:Mesh()
    local first = mesh:CountPoints()
    local positions = {}
    for _, p in ipairs(points) do
        positions[#positions + 1] = Vec(p[1], p[2])
    end
    local id = CelUtil.BuildCurve(si, mesh, positions, true, true, line ~= nil)
    local curve = mesh:Curve(mesh:CountCurves() - 1)
    for i = 0, #positions - 1 do
        curve:SetCurvature(i, peaked and VORN.PEAKED or VORN.SMOOTH, 0)
    end
    for i = first, mesh:CountPoints() - 1 do
        mesh:Point(i).fParent = LibArt.bone
    end
    local shape = mesh:Shape(id)
    shape.fMyStyle.fFillCol:SetValue(0, Colour(fill[1], fill[2], fill[3]))
    if line ~= nil then
        shape.fMyStyle.fLineCol:SetValue(0, Colour(line[1], line[2], line[3]))
        shape.fMyStyle.fLineWidth = si:PixelToDoc(width or 2)
    end
    mesh:SelectNone()
    return shape
end

-- An oval of eight smooth points about (cx, cy).
function LibArt.Oval(si, cx, cy, rx, ry, fill, line, width)
    local points = {}
    for i = 0, 7 do
        local angle = 2 * math.pi * i / 8
        points[#points + 1] = { cx + rx * math.cos(angle), cy + ry * math.sin(angle) }
    end
    return LibArt.Shape(si, points, fill, line, width)
end

-- A box with sharp corners from (x1, y1) to (x2, y2).
function LibArt.Box(si, x1, y1, x2, y2, fill, line, width)
    return LibArt.Shape(si, { { x1, y1 }, { x2, y1 }, { x2, y2 }, { x1, y2 } }, fill, line, width, true)
end

-- A bone of the current bone layer from base to tip (document units), below `parent` (-1: a
-- new tree); its id.
function LibArt.Bone(si, name, parent, base, tip)
    local skel = si:Skeleton()
    local bone = skel:AddBone(0)
    local id = skel:BoneID(bone)
    if parent >= 0 then
        bone.fParent = parent
    end
    skel:UpdateBoneMatrix()
    local pos = CelRig.ToParentFrame(skel, bone, Vec(base[1], base[2]))
    bone.fPos = pos
    bone.fAnimPos:SetValue(0, pos)
    local dx, dy = tip[1] - base[1], tip[2] - base[2]
    bone.fLength = math.sqrt(dx * dx + dy * dy)
    bone.fAngle = math.atan2(dy, dx) - CelRig.ParentDirection(skel, bone)
    bone.fAnimAngle:SetValue(0, bone.fAngle)
    bone:SetName(name)
    skel:UpdateBoneMatrix()
    return id
end

-- Keys the bone `id` of the current skeleton turned by `degrees` from its rest angle at `frame`.
function LibArt.TurnBone(si, id, frame, degrees)
    local bone = si:Skeleton():Bone(id)
    bone.fAnimAngle:SetValue(frame, bone.fAnimAngle:GetValue(0) + math.rad(degrees))
end

-- Keys the layer's place at `frame`.
function LibArt.MoveLayer(layer, frame, x, y)
    local v = QV.Vector3:new_local()
    v.x, v.y, v.z = x, y, 0
    layer.fTranslation:SetValue(frame, v)
end

-- Every library script: a menu item under "Library" that builds its document.
function LibArt.Define(table, label, build)
    function table:Name() return label end
    function table:Version() return "1.0" end
    function table:Description() return "Builds the library document " .. label .. "." end
    function table:Creator() return "Celvane" end
    function table:UILabel() return label end
    function table:IsEnabled(si) return true end
    function table:Run(si)
        LibArt.bone = -1
        build(si)
        si.document:SetDirty()
    end
end
