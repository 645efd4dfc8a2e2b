-- Never ends, and catches the error that stops it: the host stops it after its time budget.
local turns = 0
while true do
    pcall(function() while true do turns = turns + 1 end end)
end
