-- Plays the current layer's animation backwards where it lies: every key of the layer (its
-- transform, and its points or bones) after frame 0 changes places with its mirror in the span
-- from the layer's first such key to its last. Frame 0 is never touched.
QV_ReverseKeys = {}
ScriptName = "QV_ReverseKeys"

function QV_ReverseKeys:Name() return "Reverse Keys" end
function QV_ReverseKeys:Version() return "1.0" end
function QV_ReverseKeys:Description() return "Reverses the current layer's keys over the frames they span." end
function QV_ReverseKeys:Creator() return "Celvane" end
function QV_ReverseKeys:UILabel() return "Reverse Layer Keys" end

function QV_ReverseKeys:IsEnabled(si)
    return si.layer ~= nil
end

-- The keys of a channel that the reversal moves.
local function KeysInRange(channel, first, last)
    local keys = {}
    for k = 0, channel:CountKeys() - 1 do
        local when = channel:GetKeyWhen(k)
        if when >= first and when <= last and when ~= 0 then
            keys[#keys + 1] = { when = when, value = channel:GetValue(when) }
        end
    end
    return keys
end

local function Reverse(channel, first, last)
    local keys = KeysInRange(channel, first, last)
    for _, key in ipairs(keys) do
        channel:DeleteKey(key.when)
    end
    for _, key in ipairs(keys) do
        channel:SetValue(first + last - key.when, key.value)
    end
end

-- The first and last key frame after frame 0 over the channels; nil when there is none.
local function KeySpan(channels)
    local first, last
    for _, channel in ipairs(channels) do
        for k = 0, channel:CountKeys() - 1 do
            local when = channel:GetKeyWhen(k)
            if when > 0 then
                first = math.min(first or when, when)
                last = math.max(last or when, when)
            end
        end
    end
    return first, last
end

function QV_ReverseKeys:Run(si)
    local layer = si.layer
    if layer == nil then
        return
    end
    local channels = { layer.fTranslation, layer.fScale, layer.fRotationX, layer.fRotationY, layer.fRotationZ,
        layer.fShear, layer.fAlpha, layer.fBlur }
    local mesh = si:Mesh()
    if mesh ~= nil then
        for i = 0, mesh:CountPoints() - 1 do
            channels[#channels + 1] = mesh:Point(i).fAnimPos
            channels[#channels + 1] = mesh:Point(i).fWidth
        end
    end
    local skel = si:Skeleton()
    if skel ~= nil then
        for i = 0, skel:CountBones() - 1 do
            local bone = skel:Bone(i)
            channels[#channels + 1] = bone.fAnimPos
            channels[#channels + 1] = bone.fAnimAngle
            channels[#channels + 1] = bone.fAnimScale
        end
    end
    local first, last = KeySpan(channels)
    if first == nil or first == last then
        print(string.format("Reverse Layer Keys: layer \"%s\" has %s after frame 0: there is nothing to reverse.",
            layer:Name(), first == nil and "no keys" or "keys at one frame only"))
        return
    end
    CelUtil.PrepareUndo(si)
    for _, channel in ipairs(channels) do
        Reverse(channel, first, last)
    end
    CelUtil.Modified(si)
end
