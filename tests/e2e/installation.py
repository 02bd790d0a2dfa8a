"""What an installation of the program holds, and how to look at it: the
settings it is made from, the files it must have, its desktop entry, its
icons as the desktop's icon theme finds them."""

import configparser
import os
import re
import struct
import subprocess
from pathlib import Path

import gi

from shell import descendants

gi.require_version("Gtk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gtk  # noqa: E402

SOURCE_DIR = Path(os.environ.get("COQUILLE_SOURCE_DIR", Path(__file__).parents[2]))


def settings():
    """The string settings of config/settings.h, by name."""
    text = (SOURCE_DIR / "config" / "settings.h").read_text()
    return dict(re.findall(r'inline constexpr std::string_view (\w+) = "([^"]*)";', text))


def icon_sizes():
    """The sizes of the images in the icon set, icons/icon.ico."""
    data = (SOURCE_DIR / "icons" / "icon.ico").read_bytes()
    _, _, count = struct.unpack_from("<HHH", data)
    return [data[6 + 16 * i] or 256 for i in range(count)]


def expected_files():
    """Every file and link an installation under /usr holds, relative to /."""
    values = settings()
    package, identifier = values["package_name"], values["identifier"]
    return sorted([
        f"usr/bin/{package}",
        f"usr/lib/{package}/coquille",
        f"usr/lib/{package}/binaires/tavro-poste.exe",
        f"usr/share/applications/{identifier}.desktop",
        f"usr/share/metainfo/{identifier}.metainfo.xml",
        f"usr/share/man/man1/{package}.1.gz",
        f"usr/share/doc/{package}/copyright",
        f"usr/share/doc/{package}/changelog.gz",
        *(f"usr/share/icons/hicolor/{size}x{size}/apps/{identifier}.png"
          for size in icon_sizes()),
    ])


def files_under(root):
    """Every file and link under root (not the folders), relative to it."""
    return sorted(str(path.relative_to(root)) for path in Path(root).rglob("*")
                  if path.is_symlink() or not path.is_dir())


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return dict(parser["Desktop Entry"])


def run(*args, **kwargs):
    """Runs a command; its output, whatever its status, and the status."""
    result = subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)
    return result.returncode, result.stdout + result.stderr


def programs_under(pid):
    """The program files of pid and of its descendants, pid's first."""
    programs = []
    for process in descendants(pid):
        try:
            programs.append(os.readlink(f"/proc/{process}/exe"))
        except OSError:  # gone meanwhile
            pass
    return programs


def lookup_icon(name, size, icon_folders):
    """The file the hicolor theme gives for name at size, looking in the
    icons folders given, or None. The theme's own index and cache are where
    its package put them, under /usr/share/icons."""
    theme = Gtk.IconTheme.new()
    theme.set_search_path([str(folder) for folder in icon_folders])
    theme.set_custom_theme("hicolor")
    info = theme.lookup_icon(name, size, 0)
    return info.get_filename() if info is not None else None


def argb_pixels(png):
    """The PNG's pixels as 0xAARRGGBB values, rows from the top: the form of
    _NET_WM_ICON."""
    image = GdkPixbuf.Pixbuf.new_from_file(str(png))
    assert image.get_has_alpha() and image.get_n_channels() == 4
    data, stride = image.get_pixels(), image.get_rowstride()
    pixels = []
    for y in range(image.get_height()):
        for x in range(image.get_width()):
            r, g, b, a = data[y * stride + 4 * x:y * stride + 4 * x + 4]
            pixels.append(a << 24 | r << 16 | g << 8 | b)
    return image.get_width(), image.get_height(), pixels
