"""Identifiers, catalogs and verdicts over the language layer's C API."""

import ctypes
import threading
from pathlib import Path
from typing import Iterable, List, NamedTuple, Optional, Sequence, Tuple, Union

from . import _library as native

_engine = None
_engine_lock = threading.Lock()

TextLike = Union[str, bytes, bytearray, memoryview]
PathLike = Union[str, Path]
Codes = Union[None, str, Iterable[str]]


def _lib() -> ctypes.CDLL:
    global _engine
    with _engine_lock:
        if _engine is None:
            _engine, _ = native.load_library()
    return _engine


class EngineError(Exception):
    """An error code of the engine or the language layer, with its meaning."""

    def __init__(self, message: str, code: int):
        super().__init__(message)
        self.code = code


class ModuleOpenError(EngineError, OSError):
    """A language module file could not be opened (-11)."""


class ModuleFormatError(EngineError, ValueError):
    """A language module is incomplete or not a module (-3)."""


class CatalogError(EngineError, OSError):
    """A modules folder is missing, empty, or its languages.tsv or default.txt is broken."""


class UnknownLanguageError(EngineError, ValueError):
    """A language code names no module of the catalog."""


def error_name(code: int) -> str:
    """The meaning of an engine or layer error code, e.g. "cannot open the file (-11)"."""
    return _lib().clErrorName(code).decode("utf-8")


def _raise_for(code: int, subject: str, message: str = "") -> None:
    if code == native.LI_OK:
        return
    text = f"{subject}: {message or error_name(code)}" if subject else (message or error_name(code))
    if code == native.LI_ERROR_NO_MEMORY:
        raise MemoryError(text)
    if code == native.LI_ERROR_MODULE_OPEN:
        raise ModuleOpenError(text, code)
    if code == native.LI_ERROR_MODULE_READ:
        raise ModuleFormatError(text, code)
    if code == native.CL_ERROR_UNKNOWN_LANGUAGE:
        raise UnknownLanguageError(text, code)
    if code in (native.CL_ERROR_NO_FOLDER, native.CL_ERROR_NO_MODULES, native.CL_ERROR_CATALOG):
        raise CatalogError(text, code)
    raise EngineError(text, code)


class Language(NamedTuple):
    """One language module of a catalog."""

    id: int
    iso639_3: str
    iso639_1: str  # "" when the language has none
    bcp47: str
    name: str
    script: str
    file: str


class Candidate(NamedTuple):
    """One ranked language: ISO 639-3 code, name, engine identifier, score (0 to 1)."""

    iso639_3: str
    name: str
    id: int
    score: float


class Result(NamedTuple):
    """The answer for one text.

    language: ISO 639-3 code, or "und" when the text cannot be told;
    name: that language's name ("" for und); score: its score (0 for und);
    reliable: whether the answer can be trusted; candidates: the ranked
    languages with anything in common with the text, best first (none for an
    empty text); invalid_utf8: bytes that were not UTF-8 were read as U+FFFD.
    Scores are the shortest decimals that read back as the engine's floats.
    """

    language: str
    name: str
    score: float
    reliable: bool
    candidates: Tuple[Candidate, ...]
    invalid_utf8: bool = False


class Span(NamedTuple):
    """One run of one language: bytes [byte_start, byte_end) of the UTF-8
    text and characters [char_start, char_end) (for a str without lone
    surrogates, text[char_start:char_end]), with the run's own answer."""

    byte_start: int
    byte_end: int
    char_start: int
    char_end: int
    language: str
    name: str
    score: float
    reliable: bool


class Share(NamedTuple):
    """One language's share of a text's characters, 0 to 1."""

    language: str
    name: str
    share: float


class Spans(NamedTuple):
    """The runs of one language in a text, in order and covering it (none for
    an empty text); each language's share, largest first; whether the text
    is clearly mixed (reliable runs of two or more languages); and the whole
    text's answer, which is not reliable when the text is mixed."""

    spans: Tuple[Span, ...]
    languages: Tuple[Share, ...]
    mixed: bool
    document: Result


def _text(value: bytes) -> str:
    return value.decode("utf-8", "replace")


def _result(verdict: native.Verdict_C) -> Result:
    decimal = _lib().clScoreDecimal
    candidates = tuple(
        Candidate(_text(c.iso6393), _text(c.name), int(c.id), decimal(c.score))
        for c in verdict.candidates[: verdict.candidateCount])
    return Result(_text(verdict.language), _text(verdict.name), decimal(verdict.score), bool(verdict.reliable),
                  candidates, bool(verdict.invalidUtf8))


def _encode(text: TextLike) -> bytes:
    if isinstance(text, str):
        # Lone surrogates (from "\ud800" escapes) pass as the bytes they
        # would be; the layer reads them as U+FFFD and says so.
        return text.encode("utf-8", "surrogatepass")
    if isinstance(text, (bytes, bytearray, memoryview)):
        return bytes(text)
    raise TypeError(f"text must be str or bytes, not {type(text).__name__}")


def _path(path: PathLike, what: str = "path") -> str:
    if not isinstance(path, (str, Path)):
        raise TypeError(f"{what} must be str or pathlib.Path, not {type(path).__name__}")
    return str(path)


def _codes(languages: Codes) -> str:
    if languages is None:
        return ""
    if isinstance(languages, str):
        return languages
    try:
        codes = list(languages)
    except TypeError:
        raise TypeError(f"languages must be a str or an iterable of str, not {type(languages).__name__}") from None
    for code in codes:
        if not isinstance(code, str):
            raise TypeError(f"language codes must be str, not {type(code).__name__}")
        if "," in code:
            raise ValueError(f"a language code holds no comma: {code!r}")
    if not codes:
        raise ValueError("no language codes given")
    return ",".join(codes)


def shipped_modules_folder() -> Optional[Path]:
    """The shipped modules folder (CORVALA_LANGID_MODULES, or beside the library), or None."""
    lib = _lib()
    size = lib.clShippedModulesFolder(None, 0)
    if size == 0:
        return None
    buffer = ctypes.create_string_buffer(size + 1)
    lib.clShippedModulesFolder(buffer, size + 1)
    return Path(buffer.value.decode("utf-8", "surrogateescape"))


class Catalog:
    """The languages of a modules folder (its languages.tsv, or the modules' headers)."""

    def __init__(self, modules: Optional[PathLike] = None):
        """Reads `modules`, or the shipped modules folder when None. Raises CatalogError."""
        lib = _lib()
        folder = None if modules is None else _path(modules, "modules").encode("utf-8", "surrogateescape")
        message = ctypes.create_string_buffer(1024)
        error = ctypes.c_int32(0)
        self._handle = lib.clCatalogOpen(folder, message, len(message), ctypes.byref(error))
        if not self._handle:
            _raise_for(error.value, "", _text(message.value))
        self._lib = lib

    def __del__(self):
        handle, self._handle = getattr(self, "_handle", None), None
        if handle:
            self._lib.clCatalogDelete(handle)

    @property
    def folder(self) -> Path:
        return Path(self._lib.clCatalogFolder(self._handle).decode("utf-8", "surrogateescape"))

    def __len__(self) -> int:
        return self._lib.clCatalogCount(self._handle)

    def __getitem__(self, index: int) -> Language:
        if not isinstance(index, int):
            raise TypeError("catalog indexes are int")
        if not 0 <= index < len(self):
            raise IndexError(index)
        c = self._lib.clCatalogLanguage(self._handle, index).contents
        return Language(int(c.id), *(_text(getattr(c, f)) for f in ("iso6393", "iso6391", "bcp47", "name",
                                                                      "script", "file")))

    def __iter__(self):
        return (self[i] for i in range(len(self)))

    def select(self, languages: Codes = None) -> List[int]:
        """Catalog indexes chosen by codes: ISO 639-1, ISO 639-3, BCP-47 or file
        names, a macrolanguage (zho, nor...) choosing its members; None the
        default set, "all" every module. Raises UnknownLanguageError."""
        codes = _codes(languages).encode("utf-8")
        chosen = (ctypes.c_int32 * max(1, len(self)))()
        message = ctypes.create_string_buffer(1024)
        error = ctypes.c_int32(0)
        count = self._lib.clCatalogSelect(self._handle, codes, chosen, len(chosen), message, len(message),
                                          ctypes.byref(error))
        if count < 0:
            _raise_for(error.value, "", _text(message.value))
        return list(chosen[:count])


class Identifier:
    """Identifies texts against a set of language modules.

    One Identifier serves one thread at a time (a lock serialises calls);
    give each thread its own to run in parallel. identify_many() handles a
    whole list in one call into the library, without holding the GIL.
    """

    def __init__(self, languages: Codes = None, modules: Optional[PathLike] = None, *, load: bool = True):
        """Opens the chosen languages of the modules folder: `languages` as in
        Catalog.select (None: the default set), `modules` the folder (None:
        the shipped modules). With load=False nothing is opened; use
        open_module() or open_languages()."""
        self._lib = _lib()
        self._lock = threading.Lock()
        error = ctypes.c_int32(0)
        self._handle = self._lib.clIdentifierCreate(ctypes.byref(error))
        if not self._handle:
            raise MemoryError(error_name(error.value))
        if load:
            self.open_languages(languages, modules)

    def close(self) -> None:
        """Releases the identifier and its languages; later calls raise ValueError."""
        with self._lock:
            handle, self._handle = self._handle, None
            if handle:
                self._lib.clIdentifierDelete(handle)

    def __enter__(self) -> "Identifier":
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def _checked(self):
        if not self._handle:
            raise ValueError("the Identifier is closed")
        return self._handle

    @property
    def language_count(self) -> int:
        """Number of modules open."""
        with self._lock:
            return self._lib.clIdentifierLanguageCount(self._checked())

    def open_languages(self, languages: Codes = None, modules: Optional[PathLike] = None) -> List[Language]:
        """Opens languages of a catalog chosen by code; returns them."""
        catalog = Catalog(modules)
        opened = []
        for index in catalog.select(languages):
            error = ctypes.c_int32(0)
            with self._lock:
                self._lib.clIdentifierOpenLanguage(self._checked(), catalog._handle, index, ctypes.byref(error))
            language = catalog[index]
            _raise_for(error.value, language.file)
            opened.append(language)
        return opened

    def open_module(self, path: PathLike, iso639_3: Optional[str] = None) -> str:
        """Opens one module file; returns its name. Its ISO 639-3 code is
        `iso639_3`, or the one in the module's header, or "und"."""
        path = _path(path)
        if iso639_3 is not None and not isinstance(iso639_3, str):
            raise TypeError("iso639_3 must be str or None")
        name = ctypes.create_string_buffer(80)
        error = ctypes.c_int32(0)
        with self._lock:
            self._lib.clIdentifierOpenModule(self._checked(), path.encode("utf-8", "surrogateescape"),
                                             None if iso639_3 is None else iso639_3.encode("ascii"), name,
                                             ctypes.byref(error))
        _raise_for(error.value, path)
        return _text(name.value)

    def identify(self, text: TextLike) -> Result:
        """The answer for one text (str, or UTF-8 bytes)."""
        data = _encode(text)
        verdict = native.Verdict_C()
        error = ctypes.c_int32(0)
        with self._lock:
            self._lib.clIdentify(self._checked(), data, len(data), ctypes.byref(verdict), ctypes.byref(error))
        if error.value == native.LI_ERROR_NO_MEMORY:
            raise MemoryError(error_name(error.value))
        return _result(verdict)

    def spans(self, text: TextLike) -> Spans:
        """The runs of one language in one text (str, or UTF-8 bytes), each
        language's share, and the whole text's answer."""
        data = _encode(text)
        verdict = native.Verdict_C()
        error = ctypes.c_int32(0)
        lib = self._lib
        with self._lock:
            found = lib.clFindSpans(self._checked(), data, len(data), ctypes.byref(verdict), ctypes.byref(error))
        if not found:
            raise MemoryError(error_name(error.value)) if error.value == native.LI_ERROR_NO_MEMORY \
                else EngineError(error_name(error.value), error.value)
        try:
            decimal = lib.clScoreDecimal
            runs = []
            for i in range(lib.clSpansCount(found)):
                c = lib.clSpansGet(found, i).contents
                runs.append(Span(int(c.byteStart), int(c.byteEnd), int(c.charStart), int(c.charEnd),
                                 _text(c.language), _text(c.name), decimal(c.score), bool(c.reliable)))
            shares = []
            for i in range(lib.clSpansLanguageCount(found)):
                c = lib.clSpansLanguage(found, i).contents
                shares.append(Share(_text(c.language), _text(c.name), float(c.share)))
            mixed = bool(lib.clSpansMixed(found))
        finally:
            lib.clSpansDelete(found)
        if error.value == native.LI_ERROR_NO_MEMORY:
            raise MemoryError(error_name(error.value))
        return Spans(tuple(runs), tuple(shares), mixed, _result(verdict))

    def identify_many(self, texts: Sequence[TextLike]) -> List[Result]:
        """The answers for many texts, in one call that releases the GIL."""
        if isinstance(texts, (str, bytes, bytearray)):
            raise TypeError("identify_many takes a sequence of texts; use identify for one")
        data = [_encode(text) for text in texts]
        count = len(data)
        buffers = (ctypes.c_void_p * max(1, count))()
        lengths = (ctypes.c_size_t * max(1, count))()
        keep = []
        for i, item in enumerate(data):
            buffer = ctypes.create_string_buffer(item, len(item)) if item else None
            keep.append(buffer)
            buffers[i] = ctypes.cast(buffer, ctypes.c_void_p) if buffer is not None else None
            lengths[i] = len(item)
        verdicts = (native.Verdict_C * max(1, count))()
        error = ctypes.c_int32(0)
        with self._lock:
            self._lib.clIdentifyBatch(self._checked(), buffers, lengths, count, verdicts, ctypes.byref(error))
        if error.value == native.LI_ERROR_NO_MEMORY:
            raise MemoryError(error_name(error.value))
        return [_result(verdicts[i]) for i in range(count)]


_default = threading.local()


def identify(text: TextLike, languages: Codes = None) -> Result:
    """The answer for one text against the shipped default set (or the
    languages chosen by code). Each thread keeps its identifier per choice."""
    return _thread_identifier(languages).identify(text)


def _thread_identifier(languages: Codes) -> Identifier:
    """This thread's identifier for a choice of languages."""
    key = _codes(languages)
    identifiers = getattr(_default, "identifiers", None)
    if identifiers is None:
        identifiers = _default.identifiers = {}
    identifier = identifiers.get(key)
    if identifier is None:
        identifier = identifiers[key] = Identifier(languages)
    return identifier


def spans(text: TextLike, languages: Codes = None) -> Spans:
    """The runs of one language in one text against the shipped default set
    (or the languages chosen by code), as Identifier.spans gives them."""
    return _thread_identifier(languages).spans(text)
