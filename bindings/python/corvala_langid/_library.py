"""Finding and describing the engine's shared library."""

import ctypes
import os
from pathlib import Path

_NAME = "libcorvala-langid.so"


class LanguageIDT(ctypes.Structure):
    _fields_ = [
        ("LanguageName", ctypes.c_char * 80),
        ("LanguageID", ctypes.c_int32),
        ("Score", ctypes.c_float),
    ]


class LanguageIDListT(ctypes.Structure):
    _fields_ = [
        ("Reserved", ctypes.c_int32),
        ("Languages", LanguageIDT * 4),
        ("NumLanguages", ctypes.c_int32),
    ]


assert ctypes.sizeof(LanguageIDListT) == 360, "the result record is 360 bytes"


def _candidates():
    explicit = os.environ.get("CORVALA_LANGID_LIBRARY")
    if explicit:
        yield Path(explicit).resolve()
    here = Path(__file__).resolve()
    # A checkout: bindings/python/corvala_langid -> the build trees.
    root = here.parents[3] if len(here.parents) > 3 else here.parent
    for preset in ("release", "dev", "asan"):
        yield root / "build" / preset / "engine" / _NAME
    # An installed prefix: lib/ beside bin/ and share/.
    for prefix in (Path(os.environ.get("CORVALA_LANGID_PREFIX", "/usr/local")), Path("/usr")):
        yield prefix / "lib" / _NAME
        yield prefix / "lib" / "x86_64-linux-gnu" / _NAME


def load_library():
    tried = []
    for path in _candidates():
        if path.exists():
            library = ctypes.CDLL(str(path))
            _declare(library)
            return library, path
        tried.append(str(path))
    try:
        library = ctypes.CDLL(_NAME)  # the loader's own search path
        _declare(library)
        return library, Path(_NAME)
    except OSError as error:
        raise OSError(f"cannot find {_NAME}; tried {', '.join(tried)} and the loader's path: {error}") from None


def _declare(library):
    error = ctypes.POINTER(ctypes.c_int32)
    handle = ctypes.c_void_p
    functions = {
        "liCreateLanguageIdentifier": (handle, [ctypes.c_uint32, ctypes.c_uint32, error]),
        "liDeleteLanguageIdentifier": (None, [handle, error]),
        "liOpenLanguage": (None, [handle, ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int32), error]),
        "liCloseLanguage": (None, [handle, ctypes.c_char_p, ctypes.c_int32, error]),
        "liStartDocument": (None, [handle, error]),
        "liAnalyzeDocumentText": (None, [handle, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, error]),
        "liEndDocument": (None, [handle, ctypes.POINTER(LanguageIDListT), error]),
    }
    for name, (restype, argtypes) in functions.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
