"""Runs sondrel-catalog with the stand-in analyser, as a separate process a test can kill."""

import sys

from fake_analyser import FakeAnalyser

from sondrel.catalog import cli

if __name__ == "__main__":
    log = sys.argv[1]
    sys.exit(cli.main(sys.argv[2:], analyse=FakeAnalyser(log)))
