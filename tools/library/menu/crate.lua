-- A wooden crate of planks with a cross brace.
LibCrate = {}
ScriptName = "LibCrate"

LibArt.Define(LibCrate, "Crate", function(si)
    LibArt.Document(si, 320, 320, 1)
    LibArt.Layer(si, VORN.LT_VECTOR, "Crate")
    local wood, dark, edge = { 196, 146, 84 }, { 150, 104, 54 }, { 84, 56, 28 }
    LibArt.Box(si, -0.7, -0.7, 0.7, 0.7, wood, edge, 3)
    for _, y in ipairs({ -0.25, 0.25 }) do
        LibArt.Box(si, -0.7, y - 0.02, 0.7, y + 0.02, dark)
    end
    LibArt.Shape(si, { { -0.62, -0.7 }, { -0.7, -0.62 }, { 0.62, 0.7 }, { 0.7, 0.62 } }, dark, edge, 1, true)
    LibArt.Box(si, -0.7, -0.7, -0.56, 0.7, dark, edge, 1)
    LibArt.Box(si, 0.56, -0.7, 0.7, 0.7, dark, edge, 1)
end)
