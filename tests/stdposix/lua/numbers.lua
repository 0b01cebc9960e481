-- Number formatting and the maths library.
local values = {0, -0.0, 1, -1, 0.1, 1/3, 2/3, 1e15, 1e16, 1e100, 123456789012, 2^53, 2^63, -2^63,
                3.14159265358979, 1e-5, 1e-300, 5e-324, 1.7976931348623157e308, math.huge, -math.huge,
                math.pi, 100, 1e300 * 1e10 - 1e300 * 1e10}
-- %a of a subnormal number is left out: the C library writes it normalised
-- (0x1p-1074 where glibc writes 0x0.0000000000001p-1022).
for _, v in ipairs(values) do
  local hex = (v ~= 0 and math.abs(v) < 2.2250738585072014e-308) and "subnormal" or string.format("%a", v)
  print(v, string.format("%.14g|%.17g|%g|%e|%.3f|%5.1f|%-12.4e|", v, v, v, v, v, v, v) .. hex)
end
print(string.format("%.60f", 0.1))
print(string.format("%.3f", 1.7976931348623157e308):sub(1, 40))
print(string.format("%d %5d %-5d| %x %X %o %c %q", 42, -7, 3, 255, 255, 8, 65, "a\nb\0c\""))
print(string.format("%q", 1/3), string.format("%q", math.mininteger), string.format("%q", 2^63))
print(math.maxinteger, math.mininteger, math.maxinteger + 1 == math.mininteger)
print(7 // 2, -7 // 2, 7 % -3, -7 % 3, 7.5 // 2, 2^10, 10 / 4, 3 | 5, 3 ~ 5, ~0, 1 << 62, 256 >> 4)
print(math.floor(-3.5), math.ceil(-3.5), math.abs(math.mininteger), math.fmod(-7, 3), math.fmod(7, -3))
print(math.sqrt(2), math.sin(1), math.cos(1), math.tan(1), math.exp(1), math.log(10), math.log(8, 2))
print(math.log(100, 10), math.atan(1, 2), math.asin(0.5), math.acos(0.5), math.exp(-745), math.exp(710))
print(math.tointeger(3.0), math.tointeger(3.5), math.ult(1, -1), math.type(1), math.type(1.0), math.type("1"))
print(tonumber("0x1p4"), tonumber("1e2"), tonumber(" 10 "), tonumber("10", 2), tonumber("zz", 36), tonumber("1e"))
print(tostring(1e15), tostring(1e16), tostring(-0.0), 2^53 + 1, 0.1 + 0.2, 100 * 1.1)
math.randomseed(42)
print(math.random(1, 100), math.random(1, 100), math.random(), math.random(10))
print(string.rep("ab", 3, ","), ("x"):rep(0), #string.rep("x", 1000))
print(string.pack("<i4 d", 1, 0.5):byte(1, -1))
print(string.unpack("<d", string.pack("<d", 1/3)))
