-- ardour7-lua record.lua <session-dir> <name>: a new session on the Dummy backend with one stereo
-- track holding four seconds of white noise, recorded from the backend's noise source. The exports
-- read this recording from disk, so every export of the session starts from the same samples.
local dir, name = arg[1], arg[2]
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Uniform White Noise")
assert(create_session(dir, name, 48000), "could not create the session")
local track = Session:new_audio_track(2, 2, nil, 1, "source", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(4000000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
assert(track:playlist():region_list():size() == 1, "nothing was recorded")
Session:save_state("", false, false, false, false, false)
print("velmora: recorded")
close_session()
