"""Fuzz worker for the wrapper settings and metadata caches (run by run_fuzz.py): reads input
paths from stdin, one a line. An input is {"settings": <settings file content>, "cache": <cache
file content or null>}: the settings become the manager's file, the cache is written where each
enabled package's binder looks for it, and the manager lists every node class. Answers:
  RESULT ok | unclean <why> | limit <why>
"""
import json
import logging
import pathlib
import shutil
import sys
import tempfile
import textwrap

import mutate
from orvane_ext_plexora.core import binder_settings

SCRATCH = pathlib.Path(tempfile.mkdtemp(prefix="plx-fuzz-settings-"))
# A package whose long names make a backtracking engine stall on catastrophic patterns.
PACKAGE = "fuzzpkg"
SOURCE = "\n".join(f"def {name}(x, y=1):\n    return x\n" for name in
                   [f"f{i}" for i in range(40)] + ["a" * 48 + "_", "Q" + "b" * 40, "x" * 60])


class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.messages = []

    def emit(self, record):
        try:
            self.messages.append(record.getMessage())
        except Exception as error:  # a record whose arguments do not format is a finding too
            self.messages.append(f"unformattable log record: {error}")


def answer(path, log):
    raw = pathlib.Path(path).read_text(encoding="utf-8", errors="surrogatepass")
    try:
        doc = json.loads(raw)
    except ValueError as error:
        return f"ok input refused: {type(error).__name__}"
    settings = doc.get("settings") if isinstance(doc, dict) else doc
    cache = doc.get("cache") if isinstance(doc, dict) else None
    folder = SCRATCH / "run"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    config = folder / "binder_settings.json"
    # Files as the program meets them: nesting placeholders written out as text.
    config.write_text(mutate.expand_text(json.dumps(settings)), encoding="utf-8", errors="surrogatepass")
    log.messages.clear()
    try:
        manager = binder_settings.AutoWrapperManager(str(config), str(folder / "cache"))
        if cache is not None:
            for key in manager.get_enabled_packages():
                binder = manager.create_wrapper(key)
                try:
                    target = pathlib.Path(binder._get_cache_path()) if binder is not None else None
                except ValueError:
                    target = None  # a package name that names no cache file
                if target is not None:
                    target.parent.mkdir(parents=True, exist_ok=True)
                    target.write_text(mutate.expand_text(json.dumps(cache)), encoding="utf-8", errors="surrogatepass")
        manager.get_all_node_classes()
    except Exception as error:
        return f"unclean {type(error).__name__} escaped: {str(error)[:200]}"
    for message in log.messages:
        if "Unable to cast" in message or "unformattable" in message or "exception set" in message:
            return "unclean " + message[:300]
    for key, binder in manager.wrappers.items():
        limit = max(int(binder.max_functions), 0)
        if len(binder._lazy_wrappers) > limit:
            return f"limit {key!r} has {len(binder._lazy_wrappers)} functions, max_functions is {limit}"
    return "ok"


def main():
    site = SCRATCH / "site"
    (site / PACKAGE).mkdir(parents=True)
    (site / PACKAGE / "__init__.py").write_text(textwrap.dedent(SOURCE))
    sys.path.insert(0, str(site))
    log = Collect()
    root = logging.getLogger()
    root.addHandler(log)
    root.setLevel(logging.DEBUG)
    for line in sys.stdin:
        result = answer(line.rstrip("\n"), log).replace("\n", " ")
        sys.stdout.write("RESULT " + result + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
