import plistlib, sys
with open(sys.argv[1] + "/var/mobile/Library/Preferences/com.dervaki.lumiroll.plist", "rb") as f:
    assert plistlib.load(f) == {"cycleStartTime": "07:30", "cycleEndTime": "00:05", "cycleEnabledLumiroll": True}
