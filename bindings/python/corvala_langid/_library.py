"""Finding the language layer's shared library and declaring its C API."""

import ctypes
import os
import sys
from pathlib import Path
from typing import Iterator, List, Tuple

LIBRARY_NAME = "libcorvala-language.so"
ENVIRONMENT_VARIABLE = "CORVALA_LANGID_LIBRARY"

LI_OK = 0
LI_ERROR_NO_MEMORY = -1
LI_ERROR_BAD_CALL = -2
LI_ERROR_MODULE_READ = -3
LI_ERROR_MODULE_OPEN = -11
CL_ERROR_NO_FOLDER = -50
CL_ERROR_NO_MODULES = -51
CL_ERROR_CATALOG = -52
CL_ERROR_UNKNOWN_LANGUAGE = -53

_CODE_SIZE = 8
_NAME_SIZE = 80
_MAX_RESULTS = 4


class Language_C(ctypes.Structure):
    _fields_ = [
        ("id", ctypes.c_int32),
        ("iso6393", ctypes.c_char_p),
        ("iso6391", ctypes.c_char_p),
        ("bcp47", ctypes.c_char_p),
        ("name", ctypes.c_char_p),
        ("script", ctypes.c_char_p),
        ("file", ctypes.c_char_p),
    ]


class Candidate_C(ctypes.Structure):
    _fields_ = [
        ("iso6393", ctypes.c_char * _CODE_SIZE),
        ("name", ctypes.c_char * _NAME_SIZE),
        ("id", ctypes.c_int32),
        ("score", ctypes.c_float),
    ]


class Verdict_C(ctypes.Structure):
    _fields_ = [
        ("language", ctypes.c_char * _CODE_SIZE),
        ("name", ctypes.c_char * _NAME_SIZE),
        ("score", ctypes.c_float),
        ("margin", ctypes.c_float),
        ("reliable", ctypes.c_int32),
        ("invalidUtf8", ctypes.c_int32),
        ("characters", ctypes.c_int32),
        ("candidateCount", ctypes.c_int32),
        ("candidates", Candidate_C * _MAX_RESULTS),
    ]


class Span_C(ctypes.Structure):
    _fields_ = [
        ("byteStart", ctypes.c_uint64),
        ("byteEnd", ctypes.c_uint64),
        ("charStart", ctypes.c_uint64),
        ("charEnd", ctypes.c_uint64),
        ("language", ctypes.c_char * _CODE_SIZE),
        ("name", ctypes.c_char * _NAME_SIZE),
        ("score", ctypes.c_float),
        ("reliable", ctypes.c_int32),
    ]


class LanguageShare_C(ctypes.Structure):
    _fields_ = [
        ("language", ctypes.c_char * _CODE_SIZE),
        ("name", ctypes.c_char * _NAME_SIZE),
        ("share", ctypes.c_double),
        ("characters", ctypes.c_uint64),
    ]


assert ctypes.sizeof(Span_C) == 128 and ctypes.sizeof(LanguageShare_C) == 104, "the layouts of language.h"


def _package_prefixes() -> Iterator[Path]:
    """The prefixes this package may be installed under (PREFIX/lib/pythonX.Y/site-packages/corvala_langid)."""
    here = Path(__file__).resolve().parent
    for ancestor in here.parents:
        if ancestor.name in ("lib", "lib64"):
            yield ancestor.parent
    yield Path(sys.prefix)
    yield Path(sys.base_prefix)


def _candidates() -> Iterator[Path]:
    here = Path(__file__).resolve().parent
    yield here / LIBRARY_NAME  # shipped inside the package
    multiarch = getattr(sys.implementation, "_multiarch", "")
    for prefix in _package_prefixes():
        yield prefix / "lib" / LIBRARY_NAME
        if multiarch:
            yield prefix / "lib" / multiarch / LIBRARY_NAME
        yield prefix / "lib64" / LIBRARY_NAME
    # A checkout: bindings/python/corvala_langid -> the build trees.
    if len(here.parents) > 2:
        for preset in ("release", "dev", "asan"):
            yield here.parents[2] / "build" / preset / "language" / LIBRARY_NAME


def find_library() -> Tuple[str, List[str]]:
    """The path to load (or the bare name for the loader's own search) and the paths tried."""
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        if not Path(named).is_file():
            raise FileNotFoundError(f"{ENVIRONMENT_VARIABLE} names {named}, which does not exist")
        return named, []
    tried = []
    for path in _candidates():
        if path.is_file():
            return str(path), tried
        tried.append(str(path))
    return LIBRARY_NAME, tried


def load_library() -> Tuple[ctypes.CDLL, str]:
    path, tried = find_library()
    try:
        library = ctypes.CDLL(path)
    except OSError as error:
        where = f"; tried {', '.join(tried)} and the loader's path" if tried else ""
        raise OSError(f"cannot load {path}{where}: {error}. Install the library (cmake --install) "
                      f"or set {ENVIRONMENT_VARIABLE}") from None
    _declare(library)
    return library, path


def _declare(library: ctypes.CDLL) -> None:
    error = ctypes.POINTER(ctypes.c_int32)
    handle = ctypes.c_void_p
    text = ctypes.c_char_p
    size = ctypes.c_size_t
    functions = {
        "clErrorName": (text, [ctypes.c_int32]),
        "clScoreDecimal": (ctypes.c_double, [ctypes.c_float]),
        "clShippedModulesFolder": (size, [ctypes.c_char_p, size]),
        "clCatalogOpen": (handle, [text, ctypes.c_char_p, size, error]),
        "clCatalogDelete": (None, [handle]),
        "clCatalogFolder": (text, [handle]),
        "clCatalogCount": (ctypes.c_int32, [handle]),
        "clCatalogLanguage": (ctypes.POINTER(Language_C), [handle, ctypes.c_int32]),
        "clCatalogSelect": (ctypes.c_int32, [handle, text, ctypes.POINTER(ctypes.c_int32), ctypes.c_int32,
                                             ctypes.c_char_p, size, error]),
        "clIdentifierCreate": (handle, [error]),
        "clIdentifierDelete": (None, [handle]),
        "clIdentifierOpenLanguage": (ctypes.c_int32, [handle, handle, ctypes.c_int32, error]),
        "clIdentifierOpenModule": (ctypes.c_int32, [handle, text, text, ctypes.c_char_p, error]),
        "clIdentifierLanguageCount": (ctypes.c_int32, [handle]),
        "clIdentify": (ctypes.c_int32, [handle, ctypes.c_void_p, size, ctypes.POINTER(Verdict_C), error]),
        "clIdentifyBatch": (ctypes.c_int32, [handle, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(size), size,
                                             ctypes.POINTER(Verdict_C), error]),
        "clFindSpans": (handle, [handle, ctypes.c_void_p, size, ctypes.POINTER(Verdict_C), error]),
        "clSpansDelete": (None, [handle]),
        "clSpansCount": (ctypes.c_int32, [handle]),
        "clSpansGet": (ctypes.POINTER(Span_C), [handle, ctypes.c_int32]),
        "clSpansLanguageCount": (ctypes.c_int32, [handle]),
        "clSpansLanguage": (ctypes.POINTER(LanguageShare_C), [handle, ctypes.c_int32]),
        "clSpansMixed": (ctypes.c_int32, [handle]),
    }
    for name, (restype, argtypes) in functions.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
