"""Delivery specifications: loudness targets and true-peak ceilings that material is checked against.

The figures live in one data file, delivery-specs.json, read by the scan, the Python package and
the analyzer CLI, so a check gives the same verdict whichever face asks.
"""

import json
import os

SPEC_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "delivery-specs.json")

# A measured value exactly on a published limit passes; this absorbs the binary representation of
# decimal limits, far below any difference a meter can resolve.
_EDGE = 1e-9


def load(path=SPEC_FILE):
    with open(path, encoding="utf-8") as f:
        return {s["name"]: s for s in json.load(f)["specs"]}


def names():
    return sorted(load())


def spec(name):
    specs = load()
    if name not in specs:
        raise KeyError(f"unknown delivery specification {name!r} (known: {', '.join(sorted(specs))})")
    return specs[name]


def check_values(spec, lufs, true_peak_dbtp, non_finite_frames=0):
    """Verdict for an integrated loudness (None when nothing passed the gates) and a true peak;
    frames holding samples that are not numbers (measured as silence) fail it too."""
    target, ceiling = spec["targetLufs"], spec["maxTruePeakDbtp"]
    peak_passes = true_peak_dbtp <= ceiling + _EDGE
    reasons = []
    if not peak_passes:
        reasons.append(f"true peak {true_peak_dbtp:.2f} dBTP is over the ceiling {ceiling:.1f} dBTP")
    result = {"spec": spec["name"], "loudnessLufs": lufs, "truePeakDbtp": true_peak_dbtp,
              "truePeakPasses": peak_passes}
    if spec["kind"] == "normalised":
        # The service levels the material itself; what matters is the gain it will apply.
        result["platformGainDb"] = None if lufs is None else target - lufs
        result["loudnessPasses"] = True
    else:
        tolerance = spec["toleranceLu"]
        if lufs is None:
            loud_passes = False
            reasons.insert(0, "no gated loudness (silent or too short)")
        else:
            difference = lufs - target
            loud_passes = abs(difference) <= tolerance + _EDGE
            if not loud_passes:
                reasons.insert(0, f"loudness {lufs:.1f} LUFS is {difference:+.1f} LU from the target "
                                  f"{target:.1f} LUFS ({tolerance:g} allowed)")
        result["loudnessDifferenceDb"] = None if lufs is None else lufs - target
        result["loudnessPasses"] = loud_passes
    if non_finite_frames:
        reasons.append("%d %s samples that are not finite numbers"
                       % (non_finite_frames, "frame holds" if non_finite_frames == 1 else "frames hold"))
    result["passed"] = result["loudnessPasses"] and peak_passes and not non_finite_frames
    result["reason"] = "; ".join(reasons)
    return result


def check_record(spec, record):
    r = record["readout"]
    return check_values(spec, r["integratedLufs"] if r["integratedValid"] else None, r["truePeakMaxDbtp"],
                        record["report"].get("nonFiniteFrames", 0))
