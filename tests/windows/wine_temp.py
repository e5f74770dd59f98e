"""The host's standard-input copies in the wine prefix's temporary folder, for the
Windows tests that look there."""
import glob
import os


def standard_input_copies(prefix):
    """The paths of the host's standard-input copies (scratch files of the owner
    "stdin") in the prefix user's temporary folder. Not a recursive search: the
    user's folders may link back to a folder above."""
    users = os.path.join(prefix, "drive_c", "users", "*")
    patterns = [os.path.join(users, "Temp", ".qv-stdin-*.tmp"),
                os.path.join(users, "AppData", "Local", "Temp", ".qv-stdin-*.tmp")]
    return {name for p in patterns for name in glob.glob(p)}
