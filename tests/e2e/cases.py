"""Prints each test of the window-test modules named on the command line, one a line, as
Class.test_name, read from their source without importing them (importing starts nothing, but
some modules reserve display numbers when they load). The build registers exactly these, each
run by its whole name."""
import ast
import sys


def cases(path):
    with open(path, encoding="utf-8") as source:
        tree = ast.parse(source.read(), path)
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and item.name.startswith("test_"):
                    yield "%s.%s" % (node.name, item.name)


if __name__ == "__main__":
    for module_path in sys.argv[1:]:
        for case in cases(module_path):
            print(case)
