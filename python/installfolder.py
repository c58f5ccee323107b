"""Prints the folder below PREFIX where the tavo module goes so that this Python finds it:

  the user's own prefix (~/.local)   site.getusersitepackages(), lib/python3.X/site-packages
  the interpreter's own (/usr)       Debian's folder for packaged modules, lib/python3/dist-packages
  another prefix it reads (/usr/local)  that prefix's site folder on sys.path
  a prefix it does not read (/opt/x)    the install scheme's folder for it (PYTHONPATH finds it)

usage: python3 installfolder.py PREFIX
"""

import os
import site
import sys
import sysconfig


def folder(prefix):
    real = os.path.realpath(prefix)
    if real == os.path.realpath(site.getuserbase()):
        return os.path.relpath(site.getusersitepackages(), site.getuserbase())
    if real == os.path.realpath(sys.base_prefix):
        scheme = "deb_system" if "deb_system" in sysconfig.get_scheme_names() else None
        return os.path.relpath(sysconfig.get_path("platlib", scheme), sys.base_prefix)
    read = {os.path.realpath(path) for path in sys.path if path}
    for candidate in site.getsitepackages([prefix]):
        inside = os.path.relpath(candidate, prefix)
        if not inside.startswith("..") and os.path.realpath(candidate) in read:
            return inside
    variables = {"base": prefix, "platbase": prefix}
    return os.path.relpath(sysconfig.get_path("platlib", "posix_prefix", variables), prefix)


print(folder(os.path.normpath(sys.argv[1])))
