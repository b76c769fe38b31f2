#!/usr/bin/env python3
"""Checks the reports the engine's tests kept against the report's schema.

Usage: check_report_schema.py <schema> <samples folder> <name>...
Every named sample (<name>.json) must be there and valid. Exits 77 (a skip
for CTest) when the validator is not installed.
"""
import json
import pathlib
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed: the report's schema cannot be checked")
    sys.exit(77)


def main() -> int:
    schema_path, samples, names = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3:]
    schema = json.loads(schema_path.read_text(encoding="utf-8"))
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    failed = False
    for name in names:
        path = samples / (name + ".json")
        if not path.exists():
            print(f"{path}: missing (the test that makes it did not run or did not keep it)")
            failed = True
            continue
        report = json.loads(path.read_text(encoding="utf-8"))
        errors = sorted(validator.iter_errors(report), key=lambda e: list(e.path))
        for error in errors:
            print(f"{path}: {'/'.join(map(str, error.path)) or '(document)'}: {error.message}")
        failed = failed or bool(errors)
        if not errors:
            print(f"{path}: valid")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
