-- ardour7-lua readback.lua <session-dir> <snapshot> <LV2|VST3>: reopens a saved snapshot, lets the
-- engine run the plug-in for a moment, and prints what the host's controls read, with how the host
-- presents each one (range, and whether it is a switch or a list of named choices). It then saves
-- the session again as <snapshot>-reopened, which asks the plug-in for its state once more.
local dir, snapshot, format = arg[1], arg[2], arg[3]
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(dir, snapshot), "could not load the snapshot")
ARDOUR.LuaAPI.usleep(1000000)
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "controls.lua")
for _, c in ipairs(velmoraControls(format)) do
  local d = c.control:desc()
  print(string.format("velmora: %s value=%g range=%g..%g toggled=%s enumeration=%s integer=%s", c.key,
                      c.control:get_value(), d.lower, d.upper, tostring(d.toggled), tostring(d.enumeration),
                      tostring(d.integer_step)))
end
Session:save_state(snapshot .. "-reopened", false, false, false, false, false)
close_session()
