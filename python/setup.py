"""Builds mavrok._mavrok with the project's CMake build (the engine linked in statically) and
packs it with the package's modules. The source tree is this folder's parent, or
MAVROK_SOURCE_DIR; MAVROK_BUILD_DIR names a configured build tree to reuse instead of a fresh
one (it must be configured for the same Python)."""
import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def source_dir():
    root = os.path.abspath(os.environ.get("MAVROK_SOURCE_DIR") or os.path.dirname(HERE))
    if not os.path.isfile(os.path.join(root, "include", "mavrok", "mavrok.hpp")):
        sys.exit(f"mavrok: no MAVROK source tree at {root}; set MAVROK_SOURCE_DIR")
    return root


def version():
    with open(os.path.join(source_dir(), "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(mavrok VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = os.environ.get("MAVROK_BUILD_DIR")
        if not build_dir:
            build_dir = os.path.join(os.path.abspath(self.build_temp), "cmake")
            subprocess.check_call(["cmake", "-S", source_dir(), "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                                   "-DMAVROK_TESTS=OFF", "-DMAVROK_BENCH=OFF",
                                   f"-DMAVROK_PYTHON_EXECUTABLE={sys.executable}"])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(8, os.cpu_count() or 1))
        subprocess.check_call(["cmake", "--build", build_dir, "--target", "mavrok_python", "-j", jobs])
        built = glob.glob(os.path.join(build_dir, "python", "mavrok", "_mavrok*.so"))
        if len(built) != 1:
            sys.exit(f"mavrok: the build made no single extension in {build_dir}/python/mavrok")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(version=version(), ext_modules=[Extension("mavrok._mavrok", sources=[])], cmdclass={"build_ext": CMakeBuild})
