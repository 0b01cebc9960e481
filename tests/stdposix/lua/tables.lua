-- Sorting, table functions, strings and patterns, utf8, closures.
local t = {}
for i = 1, 200 do t[i] = (i * 7919) % 1009 end
table.sort(t)
print(t[1], t[100], t[200], #t)
table.sort(t, function(a, b) return a > b end)
print(t[1], t[100], t[200])
local words = {"pear", "Apple", "fig", "banana", "cherry", "apple"}
table.sort(words)
print(table.concat(words, " "))
table.sort(words, function(a, b) return #a < #b or (#a == #b and a < b) end)
print(table.concat(words, ","))
print(pcall(table.sort, {3, 1, "x"}))
print(table.unpack({1, 2, 3}), select("#", table.unpack({}, 1, 3)), table.pack(1, nil, 3).n)
local m = table.move({1, 2, 3}, 1, 3, 2)
print(table.concat(m, ","), table.remove(m), table.concat(m, ","))
table.insert(m, 1, 0)
print(table.concat(m, ","))
print(("hello world from lua"):gsub("(%w+)", "<%1>"))
print(("key=val, other=thing"):match("(%w+)=(%w+)"), ("  trim  "):match("^%s*(.-)%s*$"))
for k, v in string.gmatch("a=1, b=2, c=3", "(%w+)=(%w+)") do io.write(k, v, ";") end
print()
print(("%d items"):format(3), ("abc"):upper(), ("ABC"):lower(), ("abc"):reverse(), ("abc"):byte(1, -1))
print(string.find("a.b.c", ".", 1, true), string.find("abc", "b()"), ("x"):rep(3, "-"))
print(utf8.char(72, 228, 8364, 128512), utf8.len("häll€"), #utf8.char(128512))
for p, c in utf8.codes("aé€") do io.write(p, ":", c, " ") end
print()
local function counter()
  local n = 0
  return function() n = n + 1; return n end
end
local c1, c2 = counter(), counter()
print(c1(), c1(), c2())
local mt = {__index = function(_, k) return k .. "!" end, __call = function(self, x) return x * 2 end,
            __tostring = function() return "obj" end, __len = function() return 99 end}
local obj = setmetatable({}, mt)
print(obj.missing, obj(21), tostring(obj), #obj)
local weak = setmetatable({}, {__mode = "k"})
weak[{}] = 1
collectgarbage()
print("weak entries", next(weak) == nil)
print(string.format("%5s|%-5s|%.2s", "ab", "ab", "abcdef"))
