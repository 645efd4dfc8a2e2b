-- Moves the current vector layer's origin to the middle of its points (of the selected ones
-- when some are selected), so that it turns and scales about its drawing. The drawing stays
-- where it is.
QV_CentreOrigin = {}
ScriptName = "QV_CentreOrigin"

function QV_CentreOrigin:Name() return "Centre Origin" end
function QV_CentreOrigin:Version() return "1.0" end
function QV_CentreOrigin:Description() return "Moves the layer's origin to the middle of its points." end
function QV_CentreOrigin:Creator() return "Celvane" end
function QV_CentreOrigin:UILabel() return "Centre Origin on Points" end

-- Any layer: on one without points the run says why it changes nothing.
function QV_CentreOrigin:IsEnabled(si)
    return si.layer ~= nil
end

function QV_CentreOrigin:Run(si)
    if si.layer == nil then
        return
    end
    local mesh = si:Mesh()
    if mesh == nil or mesh:CountPoints() == 0 then
        print(string.format("Centre Origin on Points: layer \"%s\" %s, so there are no points to centre its origin on.",
            si.layer:Name(), mesh == nil and "is not a vector layer" or "has no points"))
        return
    end
    local selectedOnly = si:CountSelectedPoints(true) > 0
    local minX, minY, maxX, maxY = math.huge, math.huge, -math.huge, -math.huge
    for i = 0, mesh:CountPoints() - 1 do
        local p = mesh:Point(i)
        if p.fSelected or not selectedOnly then
            local pos = p.fAnimPos:GetValue(0)
            minX, maxX = math.min(minX, pos.x), math.max(maxX, pos.x)
            minY, maxY = math.min(minY, pos.y), math.max(maxY, pos.y)
        end
    end
    local centre = CelUtil.Vec((minX + maxX) / 2, (minY + maxY) / 2)
    local origin = si.layer:Origin()
    -- The drawing never moves, so an origin already in place would leave no trace of the run.
    if math.abs(origin.x - centre.x) < 1e-6 and math.abs(origin.y - centre.y) < 1e-6 then
        print(string.format("Centre Origin on Points: the origin already lies at the middle of the %spoints.",
            selectedOnly and "selected " or ""))
        return
    end
    CelUtil.PrepareUndo(si)
    CelRig.SetOriginKeepingPlace(si, si.layer, centre)
    CelUtil.Modified(si)
end
