-- A round leafy tree on a brown trunk.
LibTree = {}
ScriptName = "LibTree"

LibArt.Define(LibTree, "Tree", function(si)
    LibArt.Document(si, 360, 480, 1)
    LibArt.Layer(si, VORN.LT_VECTOR, "Tree")
    local bark, leaves, light, edge = { 120, 78, 44 }, { 58, 140, 70 }, { 92, 178, 92 }, { 30, 70, 36 }
    LibArt.Shape(si, { { -0.1, -0.95 }, { 0.1, -0.95 }, { 0.07, 0 }, { -0.07, 0 } }, bark, { 70, 44, 24 }, 2, true)
    LibArt.Oval(si, -0.28, 0.15, 0.3, 0.28, leaves, edge, 2)
    LibArt.Oval(si, 0.28, 0.15, 0.3, 0.28, leaves, edge, 2)
    LibArt.Oval(si, 0, 0.45, 0.38, 0.36, leaves, edge, 2)
    LibArt.Oval(si, -0.1, 0.55, 0.14, 0.1, light)
    LibArt.Oval(si, 0.25, 0.25, 0.1, 0.07, light)
end)
