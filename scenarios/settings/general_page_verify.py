# The General page's writes leave exactly the one key in a file that had none.
import plistlib, sys
with open(sys.argv[1] + "/var/mobile/Library/Preferences/com.dervaki.lumiroll.plist", "rb") as f:
    assert plistlib.load(f) == {"lumirollGeneralEnabled": True}
