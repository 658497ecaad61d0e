# "Show revision history" in the Files (Nautilus) menu of one selected file that
# Tarnel keeps revisions of (one whose folder has a __history folder), and "Browse back
# in time" in the menu of one selected folder that has one.
import os
import subprocess
from urllib.parse import unquote, urlparse

import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GObject, Nautilus  # noqa: E402


def local_path(file_info):
    uri = urlparse(file_info.get_uri())
    return unquote(uri.path) if uri.scheme == "file" else None


class TarnelHistoryMenu(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 43 passes the files alone, older versions the window first.
        files = args[-1]
        if len(files) != 1:
            return []
        path = local_path(files[0])
        if path is None:
            return []
        if files[0].is_directory():
            if not os.path.isdir(os.path.join(path, "__history")):
                return []
            item = Nautilus.MenuItem(
                name="Tarnel::BrowseBackInTime",
                label="Browse back in time",
                tip="See this folder as it was at any moment, and restore it",
            )
        else:
            if not os.path.isdir(os.path.join(os.path.dirname(path), "__history")):
                return []
            item = Nautilus.MenuItem(
                name="Tarnel::ShowRevisionHistory",
                label="Show revision history",
                tip="Browse, compare and restore the saved revisions of this file",
            )
        item.connect("activate", lambda _item: subprocess.Popen(["tarnelview", "--", path]))
        return [item]
