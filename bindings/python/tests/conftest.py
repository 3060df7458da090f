import os
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "bindings" / "python"))
sys.dont_write_bytecode = True  # nothing is written into the source tree


@pytest.fixture(scope="session")
def tool():
    """The corvala-lid executable the results are compared with."""
    path = os.environ.get("CORVALA_LID") or str(ROOT / "build" / "release" / "tools" / "corvala-lid" / "corvala-lid")
    if not Path(path).exists():
        pytest.fail(f"corvala-lid not found at {path}; set CORVALA_LID")
    return path


@pytest.fixture(scope="session")
def samples():
    return sorted((ROOT / "docs" / "samples").glob("*.txt"))
