"""The type stubs say what the module has: the same public names, and every
setting as a keyword of Panel."""

import ast
import os

import ostrel
import ostrel.luma


def stub(module):
    path = os.path.splitext(module.__file__)[0] + ".pyi"
    with open(path) as f:
        return ast.parse(f.read())


def names_in(body):
    out = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            out.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            out.add(node.target.id)
    return {n for n in out if not n.startswith("_") or n in ("__version__", "__init__")}


def stub_class(tree, name):
    return next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == name)


def test_the_stubs_name_what_the_module_has():
    tree = stub(ostrel)
    assert set(ostrel.__all__) <= names_in(tree.body)
    panel = stub_class(tree, "Panel")
    public = {n for n in dir(ostrel.Panel) if not n.startswith("_")}
    assert names_in(panel.body) - {"__init__"} == public
    init = next(n for n in panel.body if isinstance(n, ast.FunctionDef) and n.name == "__init__")
    assert tuple(a.arg for a in init.args.kwonlyargs) == ostrel.SETTINGS

    declared = names_in(stub_class(stub(ostrel.luma), "sh1107").body)
    device = ostrel.luma.sh1107()
    try:
        for name in declared:
            assert hasattr(device, name), name
    finally:
        device.cleanup()
