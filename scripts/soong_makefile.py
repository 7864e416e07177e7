#!/usr/bin/env python3
"""Turns the tree's Android.bp files into a Makefile with Debian's mini-soong,
adding what this project's Android.bp needs of Soong and mini-soong
(0.20201028) leaves out:

- every file's module names are known before any module is translated
  (mini-soong reads the files in order and links only modules it has read);
- srcs patterns are expanded as Soong expands them ("**" matches any depth
  of folders, exclude_srcs is subtracted); mini-soong leaves them to make
  and the shell, where "**" means one folder;
- a module gets the list properties of its defaults (shared_libs,
  static_libs), not only their flags and sources;
- the Android libraries Debian packages (liblog, libutils) export their
  headers, as their platform modules do, and export_shared_lib_headers passes
  a library's exported headers on to the module's users;
- version_script is applied when the library is linked;
- cc_test modules become programs, linked with GoogleTest's libgtest_main
  and libgtest as Soong links them unless gtest: false;
- static libraries that are no module of the tree (GoogleTest's) are linked
  from the system, where Debian ships them as archives only;
- programs get their flag and source variables (mini-soong writes them only
  for libraries), and a module whose C++ sources all come from its defaults
  still gets the C++ flags and libstdc++;
- soong_namespace is accepted (module names are unique in this tree);
- the arch variant's features (SOONG_ARCH_FEATURES, e.g. "neon" for Soong's
  armv7-a-neon) take their properties from arch: { <arch>: { <feature>: ... } }.

usage: soong_makefile.py MAKEFILE   (run in the folder holding Android.bp; the
DEB_HOST_ARCH and DEB_HOST_MULTIARCH environment variables pick the target)
"""
import os
import sys
from pathlib import Path

from mini_soong import builders
from mini_soong.builders import cc
from mini_soong.model import Module, all_modules, all_targets, current_recipe, defaults
from mini_soong.parser import soong

# Debian's packages of the platform libraries: their headers' folder.
DEBIAN_LIBRARY_HEADERS = {
    "liblog": "/usr/include/android",
    "libutils": "/usr/include/android",
}
LIST_PROPERTIES_FROM_DEFAULTS = ("shared_libs", "static_libs", "export_shared_lib_headers")


def expand_srcs(args):
    base = Path(current_recipe["dir"])

    def expand(pattern):
        if not any(c in pattern for c in "*?["):
            return [pattern]
        return sorted(str(p.relative_to(base)) for p in base.glob(pattern) if p.is_file())

    excluded = {f for pattern in args.get("exclude_srcs", []) for f in expand(pattern)}
    args["srcs"] = [f for pattern in args.get("srcs", []) for f in expand(pattern)
                    if f not in excluded]
    return args


def apply_arch_features(args):
    """Folds arch: { <arch>: { <feature>: {...} } } into arch: { <arch>: {...} }."""
    arch = args.get("arch", {}).get(cc.map_arch())
    if arch is None:
        return args
    for feature in os.environ.get("SOONG_ARCH_FEATURES", "").split():
        for key, value in arch.pop(feature, {}).items():
            arch[key] = arch.get(key, []) + value
    return args


def merge_defaults(args):
    """The module's list properties with those of its defaults (recursively) first."""
    for name in args.get("defaults", []):
        inherited = merge_defaults(dict(defaults.get(name, {})))
        for key in LIST_PROPERTIES_FROM_DEFAULTS:
            if key in inherited:
                own = args.get(key, [])
                args[key] = inherited[key] + [v for v in own if v not in inherited[key]]
    return args


_print_vars = cc.print_vars


def print_vars(target, kv, names):
    # mini-soong passes no names for programs (an operator-precedence slip).
    if not names and "srcs" in kv:
        names = ["cxxflags", "cflags", "ldflags", "ldlibs", "srcs"]
    _print_vars(target, kv, names)


_have_cxx = cc.have_cxx


def have_cxx(files):
    """Looks through "$(name_SRCS)", the sources a module takes from its defaults."""
    def sources(entries):
        for entry in entries:
            name = entry[2:-6] if entry.startswith("$(") and entry.endswith("_SRCS)") else None
            if name in defaults:
                inherited = defaults[name]
                yield from sources(inherited.get("srcs", []) +
                                   [f"$({d}_SRCS)" for d in inherited.get("defaults", [])])
            else:
                yield entry
    return _have_cxx(list(sources(files)))


_compile_link = cc.cc_compile_link


def compile_link(args, binary=True, shared=False, variables=True):
    args = merge_defaults(apply_arch_features(expand_srcs(dict(args))))
    system_static = [lib for lib in args.get("static_libs", []) if lib not in all_modules]
    if system_static:
        args["static_libs"] = [lib for lib in args["static_libs"] if lib not in system_static]
        args["ldflags"] = args.get("ldflags", []) + ["-l" + lib[3:] for lib in system_static]
    if "version_script" in args:
        script = cc.rel(args["version_script"])
        args["ldflags"] = args.get("ldflags", []) + [f"-Wl,--version-script={script}"]
    _compile_link(args, binary, shared, variables)
    if variables and not binary:
        for lib in args.get("export_shared_lib_headers", []):
            print(f"{args['name']}_SYSTEM_INCLUDES += $({lib}_INCLUDES) $({lib}_SYSTEM_INCLUDES)\n")


def cc_defaults(**args):
    cc.cc_defaults(**apply_arch_features(expand_srcs(args)))


def cc_test(**args):
    if args.get("gtest", True):
        args["static_libs"] = args.get("static_libs", []) + ["libgtest_main", "libgtest"]
    compile_link(args, binary=True)


def soong_namespace(**args):
    pass


def main():
    cc.print_vars = print_vars
    cc.have_cxx = have_cxx
    cc.cc_compile_link = compile_link
    builders.methods["cc_defaults"] = cc_defaults
    builders.methods["cc_test"] = cc_test
    builders.methods["soong_namespace"] = soong_namespace

    sys.stdout = open(sys.argv[1], "w")
    builders.flag_defaults()
    for lib, headers in DEBIAN_LIBRARY_HEADERS.items():
        print(f"{lib}_SYSTEM_INCLUDES = -isystem {headers}")
    print()

    recipes = sorted(p for p in Path(".").glob("**/Android.bp") if not p.parts[0].startswith("."))
    parsed = [(recipe, soong.parseString(recipe.read_text())) for recipe in recipes]
    for _, modules in parsed:
        all_modules.extend(m.arguments["name"] for m in modules
                           if isinstance(m, Module) and "name" in m.arguments)
    for recipe, modules in parsed:
        current_recipe.update({"name": str(recipe), "dir": recipe.parents[0], "parsed": modules})
        for module in modules:
            module.run()

    print(f"build: {' '.join(all_targets)}")
    print(f"clean: {' '.join('clean-' + t for t in all_targets)}")
    builders.extra_targets()


if __name__ == "__main__":
    main()
