-- The host's controls for the plug-in's Mode and Profile: LV2 properties are named by their URI,
-- VST3 parameters by their title.
function velmoraControls(format)
  local wanted = {
    LV2 = { mode = "property-https://velmora.audio/plugins/sondrel:mode",
            profile = "property-https://velmora.audio/plugins/sondrel:profile" },
    VST3 = { mode = "Mode", profile = "Profile" } }
  local found = {}
  for c in PBD.Controllable.registered_controllables():iter() do
    for key, controlName in pairs(wanted[format]) do
      if c:name() == controlName then
        table.insert(found, { key = key, control = c:to_automationcontrol() })
      end
    end
  end
  table.sort(found, function(a, b) return a.key < b.key end)
  assert(#found == 2, "the host shows " .. #found .. " of the plug-in's Mode and Profile controls")
  return found
end
