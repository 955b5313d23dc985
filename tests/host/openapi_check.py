#!/usr/bin/env python3
"""Checks an OpenAPI document against the OpenAPI 3.1 schema.

Usage: openapi_check.py SCHEMA DOCUMENT. Prints one line per fault and exits 1 when there is any.
"""
import json
import sys

from jsonschema import Draft202012Validator


def main(schema_path, document_path):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(document_path, encoding="utf-8") as f:
        document = json.load(f)
    faults = list(Draft202012Validator(schema).iter_errors(document))
    for fault in faults:
        print("/".join(str(p) for p in fault.absolute_path) + ": " + fault.message)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
