"""Prints the directory under a prefix where this interpreter finds packages.

Usage: python3 site_directory.py PREFIX

A virtual environment (a prefix holding pyvenv.cfg) has its own
site-packages.  Elsewhere, an interpreter that reads dist-packages (Debian's
python3 reads /usr/local/lib/python3.X/dist-packages) gets that; any other
gets the standard prefix scheme's lib/python3.X/site-packages.
"""
import os
import sys
import sysconfig


def site_directory(prefix):
    paths = {"base": prefix, "platbase": prefix}
    if os.path.exists(os.path.join(prefix, "pyvenv.cfg")) and "venv" in sysconfig.get_scheme_names():
        return sysconfig.get_path("platlib", "venv", vars=paths)
    version = "python%d.%d" % sys.version_info[:2]
    if any(entry.endswith(os.path.join("lib", version, "dist-packages")) for entry in sys.path):
        return os.path.join(prefix, "lib", version, "dist-packages")
    return sysconfig.get_path("platlib", "posix_prefix", vars=paths)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: site_directory.py PREFIX")
    print(site_directory(os.path.abspath(sys.argv[1])))
