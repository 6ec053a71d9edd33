-- ardour7-lua insert.lua <session-dir> <name> <LV2|VST3> <snapshot>: inserts the plug-in in the
-- given format before the track's fader, sets Mode to Result and Profile to Reel through the host's
-- own controls, and saves the session as the snapshot.
local dir, name, format, snapshot = arg[1], arg[2], arg[3], arg[4]
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(dir, name), "could not load the session")
local kinds = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
local ids = { LV2 = "https://velmora.audio/plugins/sondrel", VST3 = "Velmora Sondrel" }
local plugin = ARDOUR.LuaAPI.new_plugin(Session, ids[format], kinds[format], "")
assert(not plugin:isnil(), "the host did not find the " .. format .. " plug-in")
local track = Session:route_by_name("source")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "could not insert the plug-in")
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "controls.lua")
for _, c in ipairs(velmoraControls(format)) do
  c.control:set_value(1, PBD.GroupControlDisposition.NoGroup)
end
ARDOUR.LuaAPI.usleep(500000)
for _, c in ipairs(velmoraControls(format)) do print("velmora: set " .. c.key .. " " .. c.control:get_value()) end
Session:save_state(snapshot, false, false, false, false, false)
close_session()
