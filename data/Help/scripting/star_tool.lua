-- A first tool: a click draws a five-pointed star centred on the mouse.
-- Put this file in the tool folder of your scripts; the tool shows up in the "Other" group.
MY_Star = {}
ScriptName = "MY_Star"

function MY_Star:Name() return "Star" end
function MY_Star:Version() return "1.0" end
function MY_Star:Description() return "Click to draw a star" end
function MY_Star:Creator() return "A Celvane user" end
function MY_Star:UILabel() return "Star" end

-- The tool only works on a vector layer.
function MY_Star:IsEnabled(si)
    return si:Mesh() ~= nil
end

function MY_Star:OnMouseDown(si, mouse)
    local mesh = si:Mesh()
    if mesh == nil then
        return
    end
    -- One undo step for the whole star, and the document counts as changed.
    si.document:PrepUndo(si.layer)
    si.document:SetDirty()

    -- Sizes are given in pixels and turned into document units.
    local outer = 2 * si:PixelToDoc(24)
    local inner = outer / 2
    local frame = si.layerFrame

    mesh:SelectNone()
    for i = 0, 9 do
        local angle = math.pi / 2 + i * math.pi / 5
        local radius = (i % 2 == 0) and outer or inner
        local v = QV.Vector2:new_local()
        v.x = mouse.vec.x + radius * math.cos(angle)
        v.y = mouse.vec.y + radius * math.sin(angle)
        if i == 0 then
            mesh:AddLonePoint(v, frame)
        else
            mesh:AppendPoint(v, frame)
        end
    end
    local curve = mesh:Curve(mesh:CountCurves() - 1)
    curve.fClosed = true
    for i = 0, 9 do
        curve:SetCurvature(i, VORN.PEAKED, frame)
    end

    -- Fill the star: select its points, then make a shape of them.
    for i = mesh:CountPoints() - 10, mesh:CountPoints() - 1 do
        mesh:Point(i).fSelected = true
    end
    si:CreateShape(true)

    if mouse.view ~= nil then
        mouse.view:DrawMe()
    end
end
