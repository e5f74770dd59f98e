"""The host's scratch files in the wine prefix's temporary folder (standard-input
and private profile copies), for the Windows tests that look there."""
import glob
import os


def scratch_files(prefix, owner):
    """The paths of the scratch files of owner ("stdin", "copy") in the prefix
    user's temporary folder. Not a recursive search: the user's folders may link
    back to a folder above."""
    users = os.path.join(prefix, "drive_c", "users", "*")
    name = f".qv-{owner}-*.tmp"
    patterns = [os.path.join(users, "Temp", name),
                os.path.join(users, "AppData", "Local", "Temp", name)]
    return {path for p in patterns for path in glob.glob(p)}


def standard_input_copies(prefix):
    """The paths of the host's standard-input copies in the temporary folder."""
    return scratch_files(prefix, "stdin")
