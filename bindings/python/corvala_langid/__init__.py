"""Python binding of the Corvala Language Identifier engine.

An Identifier owns one engine identifier: open language modules into it and
identify texts. Text goes to the engine as UTF-8 with a character width of 1,
as the shipped modules were built. Engine failures raise exceptions:
ModuleOpenError (-11), ModuleFormatError (-3), MemoryError (-1).
"""

from ._identifier import (
    Candidate,
    EngineError,
    Identifier,
    ModuleFormatError,
    ModuleOpenError,
    default_modules_folder,
)
from .verdict import judge, json_score

__all__ = [
    "Candidate",
    "EngineError",
    "Identifier",
    "ModuleFormatError",
    "ModuleOpenError",
    "default_modules_folder",
    "judge",
    "json_score",
]
