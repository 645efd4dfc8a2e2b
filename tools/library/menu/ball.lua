-- A red ball with a shine that bounces once.
LibBall = {}
ScriptName = "LibBall"

LibArt.Define(LibBall, "Ball", function(si)
    LibArt.Document(si, 320, 320, 24)
    local layer = LibArt.Layer(si, VORN.LT_VECTOR, "Ball")
    LibArt.Oval(si, 0, 0, 0.6, 0.6, { 214, 48, 49 }, { 90, 20, 24 }, 3)
    LibArt.Shape(si, { { -0.6, 0 }, { 0, -0.18 }, { 0.6, 0 }, { 0, -0.6 } }, { 170, 30, 36 })
    LibArt.Oval(si, -0.22, 0.26, 0.16, 0.1, { 255, 190, 190 })
    LibArt.MoveLayer(layer, 1, 0, 0.35)
    LibArt.MoveLayer(layer, 12, 0, -0.35)
    LibArt.MoveLayer(layer, 24, 0, 0.35)
end)
