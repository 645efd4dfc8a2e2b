-- A round green creature on a chain of two bones: it leans from side to side.
LibBlob = {}
ScriptName = "LibBlob"

LibArt.Define(LibBlob, "Blob", function(si)
    LibArt.Document(si, 480, 480, 24)
    local rig = LibArt.Layer(si, VORN.LT_BONE, "Blob")
    local base = LibArt.Bone(si, "base", -1, { 0, -0.75 }, { 0, -0.15 })
    local top = LibArt.Bone(si, "top", base, { 0, -0.15 }, { 0, 0.45 })

    LibArt.Layer(si, VORN.LT_VECTOR, "Body", rig)
    local outline, green, dark = { 30, 70, 40 }, { 96, 196, 104 }, { 20, 30, 24 }
    LibArt.Oval(si, 0, -0.8, 0.5, 0.08, { 60, 60, 70 })
    LibArt.Shape(si, { { -0.55, -0.75 }, { 0.55, -0.75 }, { 0.45, 0.05 }, { 0, 0.5 }, { -0.45, 0.05 } }, green, outline, 3)
    LibArt.Oval(si, -0.17, 0.12, 0.12, 0.14, { 255, 255, 255 }, outline, 2)
    LibArt.Oval(si, 0.17, 0.12, 0.12, 0.14, { 255, 255, 255 }, outline, 2)
    LibArt.Oval(si, -0.14, 0.1, 0.05, 0.06, dark)
    LibArt.Oval(si, 0.2, 0.1, 0.05, 0.06, dark)
    LibArt.Shape(si, { { -0.16, -0.18 }, { 0, -0.26 }, { 0.16, -0.18 }, { 0, -0.22 } }, dark, nil, 0, true)

    si:SetSelLayer(rig)
    LibArt.TurnBone(si, base, 6, 8)
    LibArt.TurnBone(si, top, 6, 12)
    LibArt.TurnBone(si, base, 18, -8)
    LibArt.TurnBone(si, top, 18, -12)
    LibArt.TurnBone(si, base, 24, 0)
    LibArt.TurnBone(si, top, 24, 0)
end)
