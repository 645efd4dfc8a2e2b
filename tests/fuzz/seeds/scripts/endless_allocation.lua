-- Holds ever more memory: the host's ceiling gives it Lua's "not enough memory".
local kept = {}
local piece = string.rep("x", 64 * 1024)
while true do
    kept[#kept + 1] = piece .. #kept
end
