"""pip install ./python from Debian's packages alone, without the network, gives a package that
needs no libmavrok.so and answers as the one of the build tree."""
import os
import shutil
import subprocess
import sys

import pytest

import mavrok
from conftest import SOURCE_DIR


def test_pip_installs_a_self_contained_package(pictures, tmp_path):
    build_dir = os.environ.get("MAVROK_BUILD_DIR")
    if not build_dir:
        pytest.skip("MAVROK_BUILD_DIR names no build tree to reuse")
    # A copy of the package's folder, so that pip's build in the tree leaves the sources alone.
    source = tmp_path / "python"
    shutil.copytree(os.path.join(SOURCE_DIR, "python"), source, ignore=shutil.ignore_patterns("build", "*.egg-info"))
    env = dict(os.environ, MAVROK_SOURCE_DIR=SOURCE_DIR, MAVROK_BUILD_DIR=build_dir, PIP_NO_INPUT="1",
               PIP_DISABLE_PIP_VERSION_CHECK="1")
    env.pop("PYTHONPATH", None)
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-build-isolation", "--no-index",
                    "--no-deps", "--target", str(target), str(source)], env=env, check=True, timeout=240,
                   cwd=tmp_path)
    (extension,) = (target / "mavrok").glob("_mavrok*.so")
    libraries = subprocess.run(["ldd", str(extension)], capture_output=True, text=True, check=True).stdout
    assert "libmavrok" not in libraries

    path = pictures[(6, "18", "svga")]
    code = ("import sys, mavrok, mavrok.pillow, PIL.Image; assert mavrok.__file__.startswith(sys.argv[1]); "
            "sys.stdout.buffer.write(mavrok.open(sys.argv[2]).png_bytes())")
    env["PYTHONPATH"] = str(target)
    shown = subprocess.run([sys.executable, "-c", code, str(target), path], env=env, capture_output=True,
                           check=True, timeout=60, cwd=tmp_path).stdout
    assert shown == mavrok.open(path).png_bytes()
