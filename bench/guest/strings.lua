-- Lua string building, the way scripts often do it: a string grown piece by
-- piece with .., pieces formatted with string.format, a table of lines joined
-- with table.concat, and gsub over the result. The first argument is the
-- number of rounds (0: none).
local rounds = tonumber(arg[1]) or 0
local total = 0
for r = 1, rounds do
  local s = ""
  for i = 1, 4000 do
    s = s .. string.format("%d:%.3f;", i, i / 7)
  end
  local lines = {}
  for i = 1, 20000 do
    lines[#lines + 1] = ("line %d of round %d"):format(i, r)
  end
  local joined = table.concat(lines, "\n")
  local changed, n = joined:gsub("round", "R")
  total = total + #s + #joined + #changed + n
end
print(total)
