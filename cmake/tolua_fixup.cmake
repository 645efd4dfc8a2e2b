# Rewrites a generated binding file: every truncating cast of a script number to an integer
# or a byte goes through the saturating converters instead (see binding_conventions.h).
file(READ ${IN} text)
string(REGEX REPLACE "\\(\\( *int\\) +tolua_tonumber\\(" "((QV_LuaInt) tolua_tonumber(" text "${text}")
string(REGEX REPLACE "\\(\\( *unsigned char\\) +tolua_tonumber\\(" "((QV_LuaByte) tolua_tonumber(" text "${text}")
# Every text argument is taken through QV_LuaToText, which refuses a text holding a zero byte
# rather than cut it short unseen.
string(REPLACE "tolua_tostring(tolua_S," "QV_LuaToText(tolua_S," text "${text}")
# A class's getters and setters are reached through its class table too, where a script may
# hand them any object as self: each checks that self is of its class (or of one derived from
# it) before reading it as one.
foreach(declared IN ITEMS "" "  tolua_Error tolua_err;\n")
  string(REGEX REPLACE
    "([A-Za-z_][A-Za-z0-9_:]*)\\* self = \\(([A-Za-z_][A-Za-z0-9_:]*)\\*\\)  tolua_tousertype\\(tolua_S,1,0\\);\n#ifndef TOLUA_RELEASE\n${declared}  if \\(!self\\) tolua_error\\(tolua_S,\"invalid 'self' in accessing variable"
    "\\1* self = (\\2*)  tolua_tousertype(tolua_S,1,0);\n#ifndef TOLUA_RELEASE\n${declared}  if (!self || !QV_LuaSelfIs(tolua_S,\"const \\1\")) tolua_error(tolua_S,\"invalid 'self' in accessing variable"
    text "${text}")
endforeach()
# An object argument read as a value (a reference, a copied field) may be an emptied object
# (deleted, or its owner gone), which the type check lets through: its null address is refused
# as nil is.
string(REGEX REPLACE
  "\\(tolua_isvaluenil\\(tolua_S,([0-9]+),&tolua_err\\) \\|\\| !tolua_isusertype\\(tolua_S,([0-9]+),(\"[^\"]*\"),0,&tolua_err\\)"
  "(tolua_isvaluenil(tolua_S,\\1,&tolua_err) || !tolua_isusertype(tolua_S,\\2,\\3,0,&tolua_err) || QV_LuaIsEmptied(tolua_S,\\2,&tolua_err)"
  text "${text}")
# With RECORD, objects handed out by pointer go through QV_LuaPushObject, which notes them in the
# record of script objects (their by-value copies, owned by Lua, are pushed as before).
if(RECORD)
  string(REPLACE "tolua_pushusertype(tolua_S,(void*)" "QV_LuaPushObject(tolua_S,(void*)" text "${text}")
endif()
# With FINITE, every float argument and every vector or colour handed in is checked before it is
# used (finite_arguments.h); the binding's own name (__func__) gives the error's words.
if(FINITE)
  string(REGEX REPLACE "\\(\\(float\\)  tolua_tonumber\\(tolua_S,([0-9]+),([^()]*)\\)\\)"
    "QV_LuaFiniteFloat(tolua_S,\\1,\\2,__func__)" text "${text}")
  foreach(type IN ITEMS QV_Vector2 QV_Vector3 QV_ColorVector)
    string(REGEX REPLACE "\\(\\(const ${type}\\*\\)  tolua_tousertype\\(tolua_S,([0-9]+),0\\)\\)"
      "QV_LuaFiniteObject(tolua_S,((const ${type}*)  tolua_tousertype(tolua_S,\\1,0)),\\1,__func__)" text "${text}")
    string(REGEX REPLACE "= \\*\\(\\(${type}\\*\\)  tolua_tousertype\\(tolua_S,([0-9]+),0\\)\\)"
      "= *QV_LuaFiniteObject(tolua_S,((${type}*)  tolua_tousertype(tolua_S,\\1,0)),\\1,__func__)" text "${text}")
  endforeach()
endif()
file(WRITE ${OUT} "${text}")
