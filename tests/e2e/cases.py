"""Prints each test of the window-test modules named on the command line, one a line, as its
CTest name and the whole unittest name it runs by ("sway.test_x OnSway.test_x"), read from
their source, so that the build needs neither the tests' programs nor their settings; then
"read PATH" for each source read. The build registers exactly these, each run by its whole name.

A test class's own tests are named as their methods are. The tests a class takes on from its
bases (checks every display shares, from a class of the module or one imported from another
module of this folder) run once for each class that takes them on, so each is named by the
class's display too: "display.test_name", from `display = "name"` in the class.

With --check first, imports the modules instead and fails unless the tests unittest finds in
each are exactly those read from its source."""
import ast
import os
import sys
import unittest

TEST_CASE = "unittest.TestCase"


class Module:
    """A module's source: its classes, and the names it imports from this folder's modules."""

    def __init__(self, path, modules):
        self.path = path
        with open(path, encoding="utf-8") as source:
            tree = ast.parse(source.read(), path)
        self.classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}
        self.imported = {}  # the name here: (module path, its name there), or TEST_CASE
        self.imported_modules = {}  # the name here: the module's path
        folder = os.path.dirname(path)
        for node in tree.body:
            if isinstance(node, ast.Import):
                for alias in node.names:
                    there = os.path.join(folder, alias.name + ".py")
                    if os.path.exists(there):
                        self.imported_modules[alias.asname or alias.name] = there
            if not isinstance(node, ast.ImportFrom) or node.level or not node.module:
                continue
            for alias in node.names:
                here = alias.asname or alias.name
                if node.module == "unittest" and alias.name == "TestCase":
                    self.imported[here] = TEST_CASE
                elif os.path.exists(os.path.join(folder, node.module + ".py")):
                    self.imported[here] = (os.path.join(folder, node.module + ".py"), alias.name)
        self.modules = modules
        modules[path] = self

    def resolve(self, base):
        """The class a base expression names, as (module, ClassDef); TEST_CASE; or None for a
        class from elsewhere (object, a library's), which holds no tests."""
        if isinstance(base, ast.Attribute) and isinstance(base.value, ast.Name):
            if base.value.id == "unittest" and base.attr == "TestCase":
                return TEST_CASE
            if base.value.id in self.imported_modules:
                return self.load(self.imported_modules[base.value.id]).named(base.attr)
        if not isinstance(base, ast.Name):
            return None
        return self.named(base.id)

    def load(self, path):
        return self.modules.get(path) or Module(path, self.modules)

    def named(self, name):
        if name in self.classes:
            return self, self.classes[name]
        found = self.imported.get(name)
        if found is None or found == TEST_CASE:
            return found
        path, there = found
        return self.load(path).named(there)


def bases(module, node):
    return [module.resolve(base) for base in node.bases]


def is_test_case(module, node):
    return any(base == TEST_CASE or (base and is_test_case(*base)) for base in bases(module, node))


def own_tests(node):
    return [item.name for item in node.body
            if isinstance(item, ast.FunctionDef) and item.name.startswith("test_")]


def inherited_tests(module, node):
    """The tests a class's bases hold, their bases' too, in the order they are found."""
    found = []
    for base in bases(module, node):
        if base and base != TEST_CASE:
            for name in own_tests(base[1]) + inherited_tests(*base):
                if name not in found:
                    found.append(name)
    return found


def display_of(node):
    for item in node.body:
        if (isinstance(item, ast.Assign) and len(item.targets) == 1 and
                isinstance(item.targets[0], ast.Name) and item.targets[0].id == "display" and
                isinstance(item.value, ast.Constant) and isinstance(item.value.value, str)):
            return item.value.value
    return None


def cases(module):
    """(CTest name, unittest name) for each test of each test class the module defines."""
    for node in module.classes.values():
        if not is_test_case(module, node):
            continue
        shared = inherited_tests(module, node)
        display = display_of(node)
        if shared and not display:
            raise SystemExit("%s: %s takes on %s from its bases, but names no display"
                             % (module.path, node.name, ", ".join(shared)))
        # A test it defines again, to skip it or to check more, is still the shared one.
        for name in [n for n in own_tests(node) if n not in shared]:
            yield name, "%s.%s" % (node.name, name)
        for name in shared:
            yield "%s.%s" % (display, name), "%s.%s" % (node.name, name)


def found_by_unittest(path):
    """The whole names of the tests unittest finds in the module's own classes."""
    name = os.path.splitext(os.path.basename(path))[0]
    sys.path.insert(0, os.path.dirname(path))
    module = __import__(name)
    pending, found = [unittest.defaultTestLoader.loadTestsFromModule(module)], []
    while pending:
        suite = pending.pop()
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                pending.append(test)
            elif type(test).__module__ == name:  # not a test class it imports
                found.append("%s.%s" % (type(test).__name__, test._testMethodName))
    return found


def check(paths):
    """Fails unless what unittest finds in each module is what its source was read to hold."""
    modules, differ = {}, []
    for path in paths:
        read = sorted(unittest_name for _, unittest_name in
                      cases(modules.get(path) or Module(path, modules)))
        found = sorted(found_by_unittest(path))
        if read != found:
            differ.append("%s: read from its source only %s; found by unittest only %s"
                          % (path, sorted(set(read) - set(found)) or "nothing more",
                             sorted(set(found) - set(read)) or "nothing more"))
        print("%s: %d tests" % (os.path.basename(path), len(found)))
    if differ:
        raise SystemExit("\n".join(differ))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if arguments[:1] == ["--check"]:
        check([os.path.abspath(path) for path in arguments[1:]])
        sys.exit(0)
    modules = {}
    for module_path in arguments:
        path = os.path.abspath(module_path)
        for ctest_name, unittest_name in cases(modules.get(path) or Module(path, modules)):
            print(ctest_name, unittest_name)
    for module_path in modules:
        print("read", module_path)
