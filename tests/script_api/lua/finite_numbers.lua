-- Numbers a float cannot hold as it is (NaN, the infinities, beyond the float range) are refused
-- by every door that keeps a float, vector or colour, with the value and the range in the error,
-- and the stored value stays as it was.
local bone = si:LayerAsBone(bones):Skeleton():AddBone(0)
local particles = si:LayerAsParticle(parts)
local layer = doc:Layer(0)
local mesh = si:Mesh()
mesh:AddLonePoint(V(0, 0), 0)
mesh:AppendPoint(V(1, 0), 0)
mesh:AppendPoint(V(1, 1), 0)
mesh:Curve(0).fClosed = true
mesh:SelectAll()
si:CreateShape(true)
local style = mesh:Shape(0).fMyStyle
local point = mesh:Point(0)

-- {door, store(value), read()}; vectors and colours take the value in one of their numbers, made
-- by arithmetic where the vector's own setter would refuse it.
local doors = {
    { "AnimVal:SetValue", function(v) doc.fCameraZoom:SetValue(0, v) end, function() return doc.fCameraZoom:GetValue(0) end },
    { "AnimVec2:SetValue", function(v) doc.fCameraPanTilt:SetValue(0, V(1, 0) * v) end,
        function() return doc.fCameraPanTilt:GetValue(0).x end },
    { "AnimVec3:SetValue", function(v) layer.fTranslation:SetValue(0, vec3(0, 1, 0) * v) end,
        function() return layer.fTranslation:GetValue(0).y end },
    { "AnimColor:SetValue", function(v) style.fFillCol:SetValue(0, V4(1, 1, 0, 1) * v) end,
        function() return style.fFillCol:GetValue(0).g end },
    { "AnimChannel:SetKeyInterp", function(v) doc.fCameraZoom:SetKeyInterp(0, 0, 0, v) end,
        function() return select(3, doc.fCameraZoom:GetKeyInterp(0, 0, 0, 0)) end },
    { "M_Point:SetPos", function(v) point:SetPos(V(0, 1) * v, 0) end, function() return point.fAnimPos:GetValue(0).y end },
    { "M_Style.fLineWidth", function(v) style.fLineWidth = v end, function() return style.fLineWidth end },
    { "M_Bone.fLength", function(v) bone.fLength = v end, function() return bone.fLength end },
    { "ParticleLayer:SetAcceleration", function(v) particles:SetAcceleration(1, v) end,
        function() return select(2, particles:GetAcceleration(0, 0)) end },
    { "Mesh3DLayer:SetEdgeOffset", function(v) si:LayerAs3D(model):SetEdgeOffset(v) end,
        function() return si:LayerAs3D(model):EdgeOffset() end },
    { "MeshLayer.fNoiseAmp", function(v) vec.fNoiseAmp = v end, function() return vec.fNoiseAmp end },
}

for _, door in ipairs(doors) do
    local name, store, read = door[1], door[2], door[3]
    store(0.5)
    local kept = read()
    near(kept, 0.5, name .. " keeps a number", 0.01)
    for _, value in ipairs({ 0 / 0, math.huge, -math.huge, 1e39, -1e300 }) do
        raises(name .. " " .. tostring(value), function() store(value) end, "error in ",
            "is beyond -3.40282347e+38 to 3.40282347e+38")
        eq(read(), kept, name .. " unchanged by " .. tostring(value))
    end
end

-- The words name the method or the variable, the argument and the value.
raises("method words", function() particles:SetAcceleration(1, 0 / 0) end,
    "error in function 'SetAcceleration'. argument #3: the number nan is beyond")
raises("variable words", function() bone.fLength = -math.huge end,
    "error in variable 'fLength'. the number -inf is beyond")
raises("vector words", function() doc.fCameraPanTilt:SetValue(0, V(1, 0) / 0) end,
    "error in function 'SetValue'. argument #3: the value (inf, nan) is beyond")

-- A vector a document object holds, reached by reference, is changed by the vector's own
-- setters and methods: those refuse to leave a number that is not finite in it, and put it back.
local value = doc.fCameraPanTilt.value
value:Set(2, 3)
local infinite = V(1, 0) / 0
for _, row in ipairs({
    { "x", function() value.x = 0 / 0 end, "error in variable 'x'. the value (nan, 3) is beyond" },
    { "y", function() value.y = 1e39 end, "error in variable 'y'. the value (2, inf) is beyond" },
    { "Set(numbers)", function() value:Set(math.huge, 0) end, "error in function 'Set'. argument #1: the value (inf, 0)" },
    { "Set(vector)", function() value:Set(infinite) end, "error in function 'Set'. argument #1: the value (inf, " },
    { "Rotate", function() value:Rotate(math.huge) end, "error in function 'Rotate'." },
    { "Vector3", function() layer.fTranslation.value.z = -math.huge end, "error in variable 'z'. the value (" },
}) do
    raises(row[1], row[2], row[3])
    eq(value.x .. " " .. value.y, "2 3", row[1] .. " puts the value back")
end
-- Arithmetic on scripts' own vectors goes on as before, non-finite results included.
eq(infinite.x, math.huge, "a script's own vector")
local length = infinite:Mag()
eq(length ~= length, true, "read as it is")
