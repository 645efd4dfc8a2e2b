-- Every binding that stores a value, called with hostile numbers in each of its number
-- arguments. The bindings are found from the classes' tables as registered (methods whose names
-- say they store, and the variables' setters); what each argument takes is learnt from the
-- argument errors. Returns the names called.
local hostile = { 2147483647, -2147483648, 2147483648, -1, 0, -0.0, 0 / 0, math.huge, -math.huge, 1e308, -1e308,
    1e-45, 1e-300, 3.4028234e38, 3.5e38, 0.5, 1.5, 121, 256, 16385, 100000001, -100000001, 1e9 }
-- When the fixture gives reopens(), every call a binding accepts is followed by a save and a read
-- back, and the call is made again with its plain arguments so the next value starts afresh.
local reopens = rawget(_G, "reopens")
-- Then each binding is walked on the first object of its class met, as the save of every call
-- costs the whole document.
local walkedOnce = {}
local function walkAgain(type, name)
    if not reopens or not walkedOnce[type .. name] then
        walkedOnce[type .. name] = true
        return true
    end
    return false
end
local storing = { "Set", "Add", "Insert", "Reset", "Lock", "Unlock", "Append", "Weld", "Store", "Activate", "Create" }
-- Left out: what closes, deletes, opens files or windows, or runs for as long as its value says.
local skipped = { SetSourceImage = true, SetSourceFile = true, SetSourceMesh = true, SetAudioFile = true,
    SetHsvImage = true, SetNumParticles = true, SetLifetime = true, CreateNewMaterial = true }

local samples = {
    number = function() return 0 end,
    boolean = function() return false end,
    string = function() return "x" end,
    QV_Vector2 = function() return V(0, 0) end,
    QV_Vector3 = function() return vec3(0, 0, 0) end,
    QV_ColorVector = function() return V4(0, 0, 0, 1) end,
    rgb_color = function() return QV.rgb_color:new_local() end,
    QV_Matrix = function() return QV.Matrix:new_local() end,
}

local function storesAValue(name)
    if skipped[name] then
        return false
    end
    for _, verb in ipairs(storing) do
        if string.sub(name, 1, #verb) == verb then
            return true
        end
    end
    return false
end

-- The arguments a call takes, learnt from its argument errors: nil when none fit.
local function learnArguments(fn, self)
    for count = 0, 5 do
        local args = {}
        for i = 1, count do
            args[i] = 0
        end
        for _ = 1, 8 do
            local ok, message = pcall(fn, self, unpack(args, 1, count))
            if ok then
                return args, count
            end
            local index, wanted = string.match(tostring(message), "argument #(%d+) is '[^']*'; '([^']*)' expected")
            if not index then
                break
            end
            index = tonumber(index) - 1
            wanted = string.gsub(wanted, "^const ", "")
            if index < 1 or index > count or not samples[wanted] then
                break
            end
            args[index] = samples[wanted]()
        end
    end
    return nil
end

local called = {}
local faults = {}
local seen = {}

local function walk(object, depth)
    if object == nil or seen[object] or depth > 3 then
        return
    end
    seen[object] = true
    local bindings = classBindings(object)
    local type = tolua.type(object)
    for name, fn in pairs(bindings.methods) do
        if storesAValue(name) and walkAgain(type, ":" .. name) then
            local args, count = learnArguments(fn, object)
            if args then
                called[#called + 1] = type .. ":" .. name
                for i = 1, count do
                    if _G.type(args[i]) == "number" then
                        for _, value in ipairs(hostile) do
                            local tried = { unpack(args, 1, count) }
                            tried[i] = value
                            if pcall(fn, object, unpack(tried, 1, count)) and reopens then
                                local why = reopens()
                                if why ~= "" then
                                    faults[#faults + 1] = type .. ":" .. name .. " #" .. (i + 1) .. " = "
                                        .. tostring(value) .. ": " .. why
                                end
                                pcall(fn, object, unpack(args, 1, count))
                            end
                        end
                    end
                end
            end
        end
    end
    for name, setter in pairs(bindings.set) do
        local ok, current = pcall(bindings.get[name] or function() end, object)
        if ok and _G.type(current) == "number" and walkAgain(type, "." .. name) then
            called[#called + 1] = type .. "." .. name
            for _, value in ipairs(hostile) do
                -- What a variable accepts it holds as a number a document file keeps: a finite one.
                if pcall(setter, object, value) then
                    local got = bindings.get[name](object)
                    if got ~= got or got == math.huge or got == -math.huge then
                        faults[#faults + 1] = type .. "." .. name .. " = " .. tostring(value) .. " holds " .. tostring(got)
                    end
                    local why = reopens and reopens() or ""
                    if why ~= "" then
                        faults[#faults + 1] = type .. "." .. name .. " = " .. tostring(value) .. ": " .. why
                    end
                    if reopens then
                        pcall(setter, object, current)
                    end
                end
            end
        end
    end
    for name, getter in pairs(bindings.get) do
        local ok, value = pcall(getter, object)
        if ok and _G.type(value) == "userdata" then
            walk(value, depth + 1)
        end
    end
end

-- A closed square with a shape on the vector layer, a bone.
local mesh = si:Mesh()
mesh:AddLonePoint(V(0, 0), 0)
mesh:AppendPoint(V(1, 0), 0)
mesh:AppendPoint(V(1, 1), 0)
mesh:AppendPoint(V(0, 1), 0)
mesh:Curve(0).fClosed = true
mesh:SelectAll()
si:CreateShape(true)
local skeleton = si:LayerAsBone(bones):Skeleton()
skeleton:AddBone(0)

for _, object in ipairs({ doc, si, mesh, mesh:Curve(0), mesh:Point(0), mesh:Shape(0), skeleton, skeleton:Bone(0),
    vec, si:LayerAsImage(img), si:LayerAsGroup(grp), si:LayerAsBone(bones), si:LayerAsSwitch(switch),
    si:LayerAsParticle(parts), si:LayerAs3D(model), si:LayerAsAudio(sound) }) do
    walk(object, 0)
end
walkedNames = table.concat(called, "\n")
walkFaults = table.concat(faults, "\n")
