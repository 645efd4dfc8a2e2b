-- A town at night: a dark sky, the moon and houses with lit windows.
LibNightTown = {}
ScriptName = "LibNightTown"

LibArt.Define(LibNightTown, "Night Town", function(si)
    LibArt.Document(si, 640, 480, 1)
    LibArt.Layer(si, VORN.LT_VECTOR, "Night Town")
    LibArt.Box(si, -1.4, -1.05, 1.4, 1.05, { 24, 30, 66 })
    LibArt.Oval(si, -0.85, 0.65, 0.16, 0.16, { 244, 240, 210 })
    for _, star in ipairs({ { -0.3, 0.8 }, { 0.1, 0.6 }, { 0.5, 0.85 }, { 0.95, 0.7 }, { -0.55, 0.4 } }) do
        LibArt.Oval(si, star[1], star[2], 0.015, 0.015, { 255, 255, 230 })
    end
    local houses = {
        { -1.4, -0.85, 0.1, { 60, 60, 96 } }, { -0.85, -0.35, -0.2, { 74, 70, 110 } },
        { -0.35, 0.25, 0.25, { 56, 64, 100 } }, { 0.25, 0.8, -0.05, { 80, 72, 116 } },
        { 0.8, 1.4, 0.2, { 62, 58, 98 } },
    }
    for _, h in ipairs(houses) do
        LibArt.Box(si, h[1], -1.05, h[2], h[3], h[4], { 20, 20, 40 }, 2)
        for x = h[1] + 0.1, h[2] - 0.18, 0.2 do
            for y = -0.85, h[3] - 0.2, 0.25 do
                LibArt.Box(si, x, y, x + 0.08, y + 0.1, { 255, 214, 110 })
            end
        end
    end
    LibArt.Box(si, -1.4, -1.05, 1.4, -0.9, { 30, 30, 44 })
end)
