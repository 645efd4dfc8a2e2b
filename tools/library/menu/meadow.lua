-- A sunny meadow: sky, sun, clouds and two rolling hills.
LibMeadow = {}
ScriptName = "LibMeadow"

LibArt.Define(LibMeadow, "Meadow", function(si)
    LibArt.Document(si, 640, 480, 1)
    LibArt.Layer(si, VORN.LT_VECTOR, "Meadow")
    LibArt.Box(si, -1.4, -1.05, 1.4, 1.05, { 140, 200, 240 })
    LibArt.Oval(si, 0.85, 0.62, 0.17, 0.17, { 255, 214, 80 }, { 240, 170, 40 }, 2)
    for _, cloud in ipairs({ { -0.8, 0.6 }, { -0.6, 0.68 }, { -0.42, 0.6 }, { 0.25, 0.78 }, { 0.42, 0.82 } }) do
        LibArt.Oval(si, cloud[1], cloud[2], 0.16, 0.1, { 250, 252, 255 })
    end
    LibArt.Oval(si, -0.7, -0.95, 1.2, 0.6, { 110, 180, 90 })
    LibArt.Oval(si, 0.8, -1.05, 1.3, 0.55, { 84, 156, 70 })
    LibArt.Box(si, -1.4, -1.05, 1.4, -0.7, { 84, 156, 70 })
end)
